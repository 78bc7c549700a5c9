/*
 * Turns the arguments into a list of jobs, or into a request for help or the version, or a
 * refusal. They are read once from left to right: an option changes one running Settings, and a
 * file takes a copy of it as it stands, so options reach only the files after them. Without a
 * file, one job on standard input takes the final settings. Complaints and the usage text go
 * through Escape and ProgramName, so SetMessageStyle has to be called before for them to suit the
 * terminal.
 */
#include "driver/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "driver/messages.h"

namespace {

// Same letters, the case of A to Z aside; a whole word only.
bool SameOption(const char* arg, const char* option) {
  for (; *arg && *option; ++arg, ++option) {
    char a = *arg >= 'A' && *arg <= 'Z' ? *arg - 'A' + 'a' : *arg;
    char o = *option >= 'A' && *option <= 'Z' ? *option - 'A' + 'a' : *option;
    if (a != o) return false;
  }
  // Equal only when both end together: "-LATIN1" is "-latin1", but "-land" is not "-landscape".
  return *arg == *option;
}

// Takes a whole decimal number from 0 to max; on anything else *value is left as it was.
bool ParseCount(const char* text, uint64_t max, uint64_t* value) {
  // strtoull would skip leading spaces and take a sign, turning "-1" into a huge number; asking
  // for a digit first keeps both out.
  if (*text < '0' || *text > '9') return false;
  // strtoull sets errno on overflow but never clears it, so an older error would be taken for one.
  errno = 0;
  char* end;
  unsigned long long n = std::strtoull(text, &end, 10);
  if (errno || *end || n > max) return false;
  *value = n;
  return true;
}

bool ParseSeconds(const char* text, double* value) {
  // Keeps out spaces, signs, "inf" and "nan", which strtod would take; ".5" passes.
  if (!(*text >= '0' && *text <= '9') && *text != '.') return false;
  char* end;
  double d = std::strtod(text, &end);
  // A lone "." converts nothing and leaves end on it, so it is refused here, as is "5s" for what
  // follows the number.
  if (*end || !std::isfinite(d) || d < 0 || d > 1e9) return false;
  *value = d;
  return true;
}

// Names under which a file argument is standard input.
bool StandardInput(const char* arg) {
  for (const char* name : {"-", "/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"})
    if (std::strcmp(arg, name) == 0) return true;
  return false;
}

// Boxes are of words as they read, which a grid moves about.
std::string LayoutWithBoxes(const Settings& s) {
  return std::string("option '-layout' cannot be used with '") +
         (s.form == OutputForm::tsv ? "-tsv" : "-json") + "'";
}

}  // namespace

std::string UsageText() {
  return "quillon of May 26, 1995\n"
         "Usage: " +
         ProgramName() +
         " [option|file]...\n"
         "Options:\n"
         "  -landscape       rotate 270 degrees\n"
         "  -landscapeOther  rotate 90 degrees\n"
         "  -portrait        don't rotate (default)\n"
         "  -                read from stdin (default if no files specified)\n"
         "  -utf8            files after it in UTF-8 (default in a UTF-8 locale)\n"
         "  -latin1          files after it in ISO Latin-1 (default otherwise)\n"
         "  -layout          files after it laid out as on the page\n"
         "  -nolayout        files after it as words and lines (default)\n"
         "  -f N             files after it from page N\n"
         "  -l N             files after it up to page N (0: to the end)\n"
         "  -timeout SECONDS files after it stopped after SECONDS (default: none)\n"
         "  -memory MB       files after it in MB of memory (default 2048; 0: no limit)\n"
         "  -scratch MB      files after it with MB of temporary files (default 1024)\n"
         "  -verbose         files after it with the interpreter's whole error reports\n"
         "  -upw PASSWORD    encrypted PDFs after it opened with this user password\n"
         "  -opw PASSWORD    encrypted PDFs after it opened with this owner password\n"
         "  --               the arguments after it are files\n"
         "  -h, --help       show this text\n"
         "  --version        show the version\n"
         "  -tsv             files after it as words with their boxes, tab-separated\n"
         "  -json            files after it as pages of lines and words in JSON Lines\n"
         "  -text            files after it as text (default)\n";
}

CommandLine ParseCommandLine(int argc, char** argv, Charset localeCharset) {
  CommandLine line;
  Settings settings;
  settings.charset = localeCharset;
  bool optionsEnded = false, standardInput = false;
  // The options since the last file, which apply to no file if none follows.
  std::vector<std::string> trailing;
  // Drops the jobs gathered so far: one bad argument, and no file is converted.
  auto refuse = [&](const std::string& complaint) {
    line.action = CommandLine::Action::refuse;
    line.complaint = complaint;
    line.jobs.clear();
    return line;
  };
  for (int i = 1; i < argc; ++i) {
    const char* const given = argv[i];
    // A lone "-" counts as a file, and after "--" so does everything, even "-f".
    if (optionsEnded || given[0] != '-' || given[1] == '\0') {
      // Standard input is read once: a second job on it would read what the
      // first left, or nothing.
      bool input = StandardInput(given);
      if (input && standardInput) return refuse("standard input is named more than once");
      standardInput |= input;
      // Checked when a file is met, not at the option, so that "-f 5 -l 9" may follow an earlier
      // "-l 3". A last page of 0 means to the end and bounds nothing.
      if (settings.lastPage != 0 && settings.firstPage > settings.lastPage)
        return refuse("first page " + std::to_string(settings.firstPage) + " is after last page " +
                      std::to_string(settings.lastPage));
      if (settings.layout && settings.form != OutputForm::text)
        return refuse(LayoutWithBoxes(settings));
      // The settings are copied, so later options leave this job alone. Standard input becomes the
      // empty name, whichever of its names was given.
      line.jobs.push_back({input ? "" : given, settings});
      trailing.clear();
      continue;
    }
    // Every option also in its two-dash form.
    const char* arg = given[1] == '-' && given[2] != '\0' && given[2] != '-' ? given + 1 : given;
    // Only the option is kept, not its value, so a warning never shows a password.
    if (std::strcmp(given, "--") != 0) trailing.push_back(given);
    // An option that takes the next argument as its value.
    bool missing = false;
    // Null means that arg is another option. A match takes the next argument whatever it looks
    // like: "-upw -x" makes "-x" the password. With none left it returns "", not null, so that the
    // search stops with missing set.
    auto value = [&](const char* option) -> const char* {
      if (!SameOption(arg, option)) return nullptr;
      missing = i + 1 >= argc;
      return missing ? "" : argv[++i];
    };
    // Set while looking for a missing value: the first option that matches ends the chain of ||,
    // leaving its value in v and i moved past it. The branches further down then go by arg alone.
    const char* v;
    uint64_t n;
    if (std::strcmp(arg, "--") == 0) {
      optionsEnded = true;
    } else if (SameOption(arg, "-landscape")) {
      settings.orientation = Orientation::landscape;
    } else if (SameOption(arg, "-landscapeOther")) {
      settings.orientation = Orientation::landscapeOther;
    } else if (SameOption(arg, "-portrait")) {
      settings.orientation = Orientation::portrait;
    } else if (SameOption(arg, "-utf8")) {
      settings.charset = Charset::utf8;
    } else if (SameOption(arg, "-latin1")) {
      settings.charset = Charset::latin1;
    } else if (SameOption(arg, "-layout")) {
      settings.layout = true;
    } else if (SameOption(arg, "-nolayout")) {
      settings.layout = false;
    } else if (SameOption(arg, "-tsv")) {
      settings.form = OutputForm::tsv;
    } else if (SameOption(arg, "-json")) {
      settings.form = OutputForm::json;
    } else if (SameOption(arg, "-text")) {
      settings.form = OutputForm::text;
    } else if (SameOption(arg, "-verbose")) {
      settings.verbose = true;
    } else if (SameOption(arg, "-h") || SameOption(arg, "-help") || SameOption(arg, "--help")) {
      line.action = CommandLine::Action::help;
      // Returns at once: later arguments are not looked at, even wrong ones, and jobs already
      // gathered stay in the list.
      return line;
    } else if (SameOption(arg, "-version") || SameOption(arg, "--version")) {
      line.action = CommandLine::Action::version;
      return line;
    } else if (((v = value("-f")) || (v = value("-l")) || (v = value("-timeout")) ||
                (v = value("-memory")) || (v = value("-scratch")) || (v = value("-upw")) ||
                (v = value("-opw"))) &&
               missing) {
      return refuse("option '" + Escape(given) + "' requires an argument");
    } else if (SameOption(arg, "-f") || SameOption(arg, "-l")) {
      // -l 0 is the default again: to the end.
      if (!ParseCount(v, 1u << 30, &n) || (n == 0 && SameOption(arg, "-f")))
        return refuse("invalid page number '" + Escape(v) + "' for '" + Escape(arg) + "'");
      (SameOption(arg, "-f") ? settings.firstPage : settings.lastPage) = static_cast<int>(n);
    } else if (SameOption(arg, "-upw") || SameOption(arg, "-opw")) {
      (SameOption(arg, "-upw") ? settings.userPassword : settings.ownerPassword) = v;
    } else if (SameOption(arg, "-timeout")) {
      if (!ParseSeconds(v, &settings.timeoutSeconds))
        return refuse("invalid number of seconds '" + Escape(v) + "' for '" + Escape(arg) + "'");
    } else if (SameOption(arg, "-memory") || SameOption(arg, "-scratch")) {
      // At most 2^30 megabytes, so a shift by 20 to bytes gives at most 2^50 and cannot overflow
      // 64 bits.
      if (!ParseCount(v, 1u << 30, &n))
        return refuse("invalid number of megabytes '" + Escape(v) + "' for '" + Escape(arg) + "'");
      (SameOption(arg, "-memory") ? settings.memoryMegabytes : settings.scratchMegabytes) = n;
    } else {
      return refuse("unrecognized option '" + Escape(given) + "'");
    }
  }
  if (line.jobs.empty()) {
    // The loop makes these checks only on meeting a file, so they are repeated for the job made
    // here.
    if (settings.lastPage != 0 && settings.firstPage > settings.lastPage)
      return refuse("first page " + std::to_string(settings.firstPage) + " is after last page " +
                    std::to_string(settings.lastPage));
    if (settings.layout && settings.form != OutputForm::text)
      return refuse(LayoutWithBoxes(settings));
    line.jobs.push_back({"", settings});
  } else {
    // Only a warning: "a.ps -utf8" still converts a.ps, in the character set that held before.
    // Without a file the options do apply, to standard input, and none is warned of.
    for (const std::string& option : trailing)
      line.warnings.push_back("option '" + Escape(option) + "' after the last file applies to none");
  }
  return line;
}
