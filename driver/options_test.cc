/*
 * Checks how ParseCommandLine turns a list of words into jobs, warnings or a refusal. Parse makes
 * an argc and argv of the words, and Jobs flattens the resulting jobs into one string, so that a
 * table row can hold its whole expectation. The four tests cover what converts, what is refused,
 * what is only warned of, and what settles the action before the rest is read.
 */
#include "driver/options.h"

#include <gtest/gtest.h>

#include "driver/messages.h"

namespace {

// args is taken by value because argv points into its strings. The program's name has to go in
// before the pointers are collected, since an insert afterwards would move the strings. argc
// leaves out the closing null, as main's does: for {"-h"} it is 2 while argv holds 3 pointers.
CommandLine Parse(std::vector<std::string> args, Charset locale = Charset::latin1) {
  args.insert(args.begin(), "quillon");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(args.size()), argv.data(), locale);
}

// Each job as one word: its file ("-" for standard input) and what differs
// from the defaults.
std::string Jobs(const CommandLine& line) {
  std::string out;
  // The marks come in the order of the checks below, not of the command line: --layout --utf8 --f
  // 2 a.ps gives "a.ps,utf8,layout,f2". The output form and the passwords have no mark, so a
  // difference in them does not show.
  Settings plain;
  for (const auto& job : line.jobs) {
    const Settings& s = job.settings;
    out += out.empty() ? "" : " ";
    out += job.file.empty() ? "-" : job.file;
    if (s.orientation == Orientation::landscape) out += ",land";
    if (s.orientation == Orientation::landscapeOther) out += ",other";
    if (s.charset == Charset::utf8) out += ",utf8";
    if (s.layout) out += ",layout";
    if (s.verbose) out += ",verbose";
    if (s.firstPage != plain.firstPage) out += ",f" + std::to_string(s.firstPage);
    if (s.lastPage != plain.lastPage) out += ",l" + std::to_string(s.lastPage);
    // std::to_string writes a double with six decimals, so 1.5 shows as t1.500000.
    if (s.timeoutSeconds != plain.timeoutSeconds) out += ",t" + std::to_string(s.timeoutSeconds);
    if (s.memoryMegabytes != plain.memoryMegabytes)
      out += ",m" + std::to_string(s.memoryMegabytes);
    if (s.scratchMegabytes != plain.scratchMegabytes)
      out += ",s" + std::to_string(s.scratchMegabytes);
  }
  return out;
}

// Settings carry on from file to file until another option changes them: after -f 2 -l 3 a.ps, the
// words -l 0 b.ps put only the last page back to its default, which leaves b.ps with f2. With no
// file at all, standard input is the one job. After "--" a word such as -landscape is a file,
// while "-" still means standard input.
TEST(Options, EachFileTakesTheOptionsBeforeIt) {
  struct Case {
    std::vector<std::string> args;
    std::string jobs;
  } cases[] = {
      {{}, "-"},
      {{"a.ps", "-"}, "a.ps -"},
      // Standard input however it is named, and read once.
      {{"-"}, "-"},
      {{"/dev/stdin", "a.ps"}, "- a.ps"},
      {{"--", "/dev/fd/0"}, "-"},
      // Every option also with two dashes.
      {{"--layout", "--utf8", "--f", "2", "a.ps"}, "a.ps,utf8,layout,f2"},
      {{"-f", "3", "-l", "3", "a.ps"}, "a.ps,f3,l3"},
      {{"-landscape"}, "-,land"},
      {{"a.ps", "-landscape"}, "a.ps"},
      {{"-landscape", "a.ps", "-portrait", "b.ps"}, "a.ps,land b.ps"},
      {{"-LandscapeOTHER", "a.ps"}, "a.ps,other"},
      {{"-utf8", "a.ps", "-latin1", "b.ps"}, "a.ps,utf8 b.ps"},
      {{"-layout", "-verbose", "a.ps", "-nolayout", "b.ps"}, "a.ps,layout,verbose b.ps,verbose"},
      {{"-f", "2", "-l", "3", "a.ps", "-l", "0", "b.ps"}, "a.ps,f2,l3 b.ps,f2"},
      {{"-f", "1073741824", "a.ps"}, "a.ps,f1073741824"},
      {{"-timeout", "1.5", "a.ps", "-timeout", ".25", "b.ps"}, "a.ps,t1.500000 b.ps,t0.250000"},
      {{"-timeout", "1e9", "a.ps"}, "a.ps,t1000000000.000000"},
      {{"-memory", "0", "-scratch", "5", "a.ps"}, "a.ps,m0,s5"},
      {{"--", "-landscape", "-"}, "-landscape -"},
      {{"a.ps", "--", "-x.ps"}, "a.ps -x.ps"},
  };
  for (const auto& c : cases) {
    CommandLine line = Parse(c.args);
    EXPECT_EQ(CommandLine::Action::convert, line.action) << c.jobs;
    EXPECT_EQ(c.jobs, Jobs(line));
  }
  // The locale's charset is only where the settings start: a.ps takes utf8 from it, and -latin1
  // overrides it for b.ps.
  EXPECT_EQ("a.ps,utf8 b.ps", Jobs(Parse({"a.ps", "-latin1", "b.ps"}, Charset::utf8)));
}

// One bad argument refuses the whole line, even when good files come before it. Complaints quote
// the option as typed, -MEMORY in capitals too, with control characters as octal escapes. Together
// with the test above, the rows try both sides of a limit: page 1073741824 passes and 1073741825
// does not, 1e9 seconds pass and 1e10 do not.
TEST(Options, BadOptionsRefuseEverything) {
  SetMessageStyle("quillon", true);
  struct Case {
    std::vector<std::string> args;
    std::string complaint;
  } cases[] = {
      {{"a.ps", "-x"}, "unrecognized option '-x'"},
      {{"-landscapeO"}, "unrecognized option '-landscapeO'"},
      {{"---"}, "unrecognized option '---'"},
      {{"--layoutx"}, "unrecognized option '--layoutx'"},
      {{"---layout"}, "unrecognized option '---layout'"},
      {{"--timeout"}, "option '--timeout' requires an argument"},
      {{"-", "a.ps", "/proc/self/fd/0"}, "standard input is named more than once"},
      {{"-", "-"}, "standard input is named more than once"},
      {{"-f", "3", "-l", "2", "a.ps"}, "first page 3 is after last page 2"},
      {{"a.ps", "-f", "3", "-l", "2", "b.ps"}, "first page 3 is after last page 2"},
      {{"-f", "5", "-l", "4"}, "first page 5 is after last page 4"},
      {{"-\033[2J"}, "unrecognized option '-\\033[2J'"},
      {{"a.ps", "-l"}, "option '-l' requires an argument"},
      {{"-MEMORY"}, "option '-MEMORY' requires an argument"},
      {{"-f", "0"}, "invalid page number '0' for '-f'"},
      {{"-f", "1073741825"}, "invalid page number '1073741825' for '-f'"},
      {{"-l", "-1"}, "invalid page number '-1' for '-l'"},
      {{"-l", "2x"}, "invalid page number '2x' for '-l'"},
      {{"-timeout", "-1"}, "invalid number of seconds '-1' for '-timeout'"},
      {{"-timeout", "1e10"}, "invalid number of seconds '1e10' for '-timeout'"},
      {{"-timeout", "inf"}, "invalid number of seconds 'inf' for '-timeout'"},
      {{"-timeout", ""}, "invalid number of seconds '' for '-timeout'"},
      {{"-memory", "1e3"}, "invalid number of megabytes '1e3' for '-memory'"},
      {{"-scratch", "\n"}, "invalid number of megabytes '\\012' for '-scratch'"},
  };
  for (const auto& c : cases) {
    CommandLine line = Parse(c.args);
    EXPECT_EQ(CommandLine::Action::refuse, line.action) << c.complaint;
    EXPECT_EQ(c.complaint, line.complaint);
    // No job may be left over from the files read before the bad argument.
    EXPECT_TRUE(line.jobs.empty()) << c.complaint;
  }
}

// Options after the last file apply to none: each is named, and the files
// before them convert as without them.
TEST(Options, OptionsAfterTheLastFileAreNamed) {
  // A warning names the option without its value, so -l 2 gives one warning, and "--" gives none.
  struct Case {
    std::vector<std::string> args;
    std::string jobs;
    std::vector<std::string> warnings;
  } cases[] = {
      {{"a.ps", "-layout"}, "a.ps", {"option '-layout' after the last file applies to none"}},
      {{"a.ps", "-l", "2", "--utf8"}, "a.ps",
       {"option '-l' after the last file applies to none",
        "option '--utf8' after the last file applies to none"}},
      {{"-layout", "a.ps", "b.ps"}, "a.ps,layout b.ps,layout", {}},
      {{"-layout"}, "-,layout", {}},  // standard input takes them
      {{"a.ps", "--"}, "a.ps", {}},
  };
  for (const auto& c : cases) {
    CommandLine line = Parse(c.args);
    EXPECT_EQ(c.jobs, Jobs(line));
    EXPECT_EQ(c.warnings, line.warnings) << c.jobs;
  }
}

// The first decisive word from the left settles the action: in a.ps --HELP -x the -x is not
// complained of, while in -x --help the refusal comes first. After "--", --help is a file name.
TEST(Options, HelpAndVersionWinAtOnce) {
  struct Case {
    std::vector<std::string> args;
    CommandLine::Action action;
  } cases[] = {
      {{"-h"}, CommandLine::Action::help},
      {{"a.ps", "--HELP", "-x"}, CommandLine::Action::help},
      {{"-help"}, CommandLine::Action::help},
      {{"-version"}, CommandLine::Action::version},
      {{"--version", "--help"}, CommandLine::Action::version},
      // Refused before it is reached.
      {{"-x", "--help"}, CommandLine::Action::refuse},
      {{"--", "--help"}, CommandLine::Action::convert},
  };
  // back() needs at least one argument in each row; on an empty list it would be undefined.
  for (const auto& c : cases) EXPECT_EQ(c.action, Parse(c.args).action) << c.args.back();
}

}  // namespace
