#pragma once
// The few operating-system services the driver needs, in Linux terms.
#include <sys/types.h>

#include <climits>
#include <cstddef>

constexpr size_t kPathSize = PATH_MAX;

// Creates a new file, owner-only and never replacing another, in $TMPDIR
// (or /tmp), writing its name into path. Returns the open descriptor, or -1
// with errno set.
int create_temp_file(char (&path)[kPathSize]);

// Starts `gs`, found on PATH, with the given null-terminated argument words
// and its standard output on a pipe whose reading end goes to *out. The
// directory that holds the response file is put first on GS_LIB. Returns
// the child's pid, or -1 with errno set.
pid_t spawn_interpreter(const char* const* argv, int* out);

// Waits for the child; true when it exited with status 0.
bool wait_interpreter(pid_t child);
