// SPDX-License-Identifier: MIT
// Loaded into a program with LD_PRELOAD by demo_test: its write(2) to
// standard output takes nothing and reports no error, which POSIX allows
// for a write of one byte or more. Every other descriptor is written as
// usual.
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>

extern "C" ssize_t write(int descriptor, const void* buffer, std::size_t count) {
  if (descriptor == STDOUT_FILENO) {
    return 0;
  }
  return static_cast<ssize_t>(syscall(SYS_write, descriptor, buffer, count));
}
