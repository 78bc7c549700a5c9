#pragma once
// The command line: every argument is read and checked before any input
// is converted, each input with the settings of the options before it.
#include <cstdint>
#include <string>
#include <vector>

#include "reader/ocr_ps.h"

enum class Orientation { portrait, landscape, landscapeOther };

struct Settings {
  Orientation orientation = Orientation::portrait;
  Charset charset = Charset::latin1;
  int firstPage = 1;
  int lastPage = 0;                  // 0: to the end
  double timeoutSeconds = 0;         // 0: no limit
  uint64_t memoryMegabytes = 2048;   // the interpreter's address space; 0: no limit
  uint64_t scratchMegabytes = 1024;  // the job's temporary files; 0: no limit
  bool verbose = false;              // the interpreter's error reports whole
  bool layout = false;               // pages laid out on a character grid
  OutputForm form = OutputForm::text;  // the text, or where its words stand
  // An encrypted PDF's passwords, for the user and for the owner.
  std::string userPassword, ownerPassword;
};

struct JobSpec {
  std::string file;  // "" for standard input
  Settings settings;
};

struct CommandLine {
  enum class Action { convert, help, version, refuse } action = Action::convert;
  std::vector<JobSpec> jobs;
  std::string complaint;  // for refuse: what was wrong, already escaped
  // For convert: what is said before converting (options after the last
  // file, which apply to none), already escaped.
  std::vector<std::string> warnings;
};

CommandLine ParseCommandLine(int argc, char** argv, Charset localeCharset);

// The usage text, with the program's name as invoked.
std::string UsageText();
