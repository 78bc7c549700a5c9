#pragma once
// The few operating-system services the driver needs, in Linux terms.
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// The interpreter's response file, by absolute path: quillon.gs beside the
// binary (a build tree) or in ../share/quillon from it (an install); "" when
// there is none. Never one from the working directory.
std::string response_file();

// Where the private temporary directories go: $TMPDIR, or /tmp.
std::string temp_root();

// Makes a new empty directory, owner-only, under root and returns its name;
// "" with errno set when it cannot.
std::string make_temp_dir(const std::string& root);

// Removes such a directory with the files in it. System calls only, so that
// the signal handler may call it.
void remove_temp_dir(const char* dir);

// A new memory file with no name in any directory; -1 with errno set.
int memory_file();
// Forbids every further change to a memory file's contents.
bool seal_memory_file(int fd);

// Writes all of it, again after a short write; false with errno set.
bool write_all(int fd, const char* data, size_t size);

// The descriptor at which the interpreter finds files[0]; files[i] is at
// kFirstFile + i. Below it: 1 is /dev/null, 2 the pipe to *errors and 3 the
// pipe to *report; 0 is our standard input.
constexpr int kFirstFile = 4;

// Starts `gs`, found on PATH, with the argument words, in our environment
// but with TMPDIR, TEMP and TMP naming tmp. The child dies when we do, even
// by SIGKILL, and holds no descriptor of ours but those above. Returns its
// pid, or -1 with errno set when it cannot be started or gs cannot be run.
pid_t spawn_interpreter(const std::vector<std::string>& args, const std::vector<int>& files,
                        const std::string& tmp, int* report, int* errors);
