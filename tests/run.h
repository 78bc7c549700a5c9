#pragma once
// Runs a program as a user would, for the end-to-end tests.
#include <string>
#include <utility>
#include <vector>

struct RunOptions {
  std::string input;                                        // standard input
  std::vector<std::pair<std::string, std::string>> env;     // set (value "" keeps it empty)
  std::vector<std::string> unset;                           // removed from the environment
  std::string cwd;                                          // working directory, "" = ours
  int limitSeconds = 120;  // then the program is killed and the run marked hung
};

struct RunResult {
  int status = -1;   // exit status, or -1 when killed by a signal
  int signal = 0;    // the signal that killed it
  bool hung = false; // still running after limitSeconds
  std::string out, err;
};

RunResult Run(const std::vector<std::string>& argv, const RunOptions& options = {});

std::string MakeTempDir();                       // fresh directory under /tmp
void RemoveTree(const std::string& dir);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
bool Exists(const std::string& path);
std::vector<std::string> ListDir(const std::string& dir);  // names, sorted

// Words of a text, split at white space.
std::vector<std::string> Words(const std::string& text);

// Words of a text as two texts of the same page are compared: the text in
// UTF-8 (or else Latin-1), ligatures spelt out and accents composed, quotes
// and dashes folded to ASCII, and a word hyphenated at a line end joined
// with the first word of the next line.
std::vector<std::string> ComparableWords(const std::string& text);
// Word-sequence accuracy: 1 - word edit distance / the longer length.
double WordAccuracy(const std::vector<std::string>& expected,
                    const std::vector<std::string>& actual);
// The text that groff's intermediate output (groff -Z) sets, a line for each
// output line, with device font files from fontDir (its devps or devpdf).
std::string GroffText(const std::string& intermediate, const std::string& fontDir);
// The share of the expected words (or lines) that the actual ones hold in
// the same order: longest common subsequence over the expected count.
double WordRecall(const std::vector<std::string>& expected, const std::vector<std::string>& actual);
// Non-empty lines of a text, their words joined by single spaces.
std::vector<std::string> Lines(const std::string& text);
// How closely the lines of actual follow those of expected, in order:
// 1 - line edit distance / the longer line count.
double LineAccuracy(const std::string& expected, const std::string& actual);
