// SPDX-License-Identifier: MIT
// Runs a program as a process of its own, with its standard output sent where
// a test asks, and returns what it printed, how it ended and, on request,
// each write call it made to stdout. One implementation per system:
// process_posix.cpp (posix_spawn; strace shows the write calls) and
// process_windows.cpp (CreateProcess; a pipe in message mode shows each
// WriteFile as a message of its own).
#ifndef LINKED_TESTS_PROCESS_HPP_
#define LINKED_TESTS_PROCESS_HPP_

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace linked_test {

// Where the child's standard output goes.
enum class Stdout {
  kPipe,
  kSlowPipe,    // small, read in small pieces with pauses, so nearly always full
  kUnreadPipe,  // read only once the child has ended
  kFile,
  kTerminal,
  kClosed,      // the child has no standard output at all
  kFull,        // a device that refuses every write for want of room
  kBrokenPipe,  // a pipe whose reader is gone before the first write
  // Windows: a pipe set to PIPE_NOWAIT and read only once the child has
  // ended, whose WriteFile takes nothing, and succeeds, once it is full.
  kNoWaitPipe,
};

// Returns how a test names `kind`, in this system's words: "a pipe", "a
// file", "a terminal" (on Windows "a console"), and so on.
inline const char* NameOf(Stdout kind) {
#ifdef _WIN32
  constexpr bool kWindows = true;
#else
  constexpr bool kWindows = false;
#endif
  switch (kind) {
    case Stdout::kPipe:
      return "a pipe";
    case Stdout::kSlowPipe:
      return "a small pipe read slowly";
    case Stdout::kUnreadPipe:
      return "a pipe read after the exit";
    case Stdout::kFile:
      return "a file";
    case Stdout::kTerminal:
      return kWindows ? "a console" : "a terminal";
    case Stdout::kClosed:
      return kWindows ? "absent" : "closed";
    case Stdout::kFull:
      return kWindows ? "a full device" : "/dev/full";
    case Stdout::kBrokenPipe:
      return "a pipe without a reader";
    case Stdout::kNoWaitPipe:
      return "a full pipe that does not wait";
  }
  return "?";
}

// Returns why this system cannot give a child that kind of stdout; empty
// where it can.
std::string_view Unavailable(Stdout kind);

// Returns why the write calls to that kind of stdout cannot be seen here;
// empty where they can.
std::string_view WritesUnseen(Stdout kind);

// Long enough for the slowest run under an emulator on a loaded machine, and
// short of ctest's own timeout, so that a hung child fails its test alone.
inline constexpr std::chrono::seconds kDeadline{120};

struct RunOptions {
  bool count_writes = false;  // fill Result::writes; see WritesUnseen
  std::chrono::milliseconds deadline = kDeadline;
  // NAME=value settings added to the child's environment; POSIX only.
  std::vector<std::string> environment{};
};

struct Result {
  // "exit status N", "signal N", or "given up after S s" for a child that
  // was still running at the deadline and was killed.
  std::string ending;
  std::string out;  // what reached a pipe, file or terminal
  std::string err;
  std::vector<std::string> writes;  // the bytes of each write call to stdout
};

// Runs `argv` (the program's path first) with stdout sent to `kind`, stderr
// to a file, and waits for it to end, or until the deadline, when it kills
// it and reports a test failure that says so. On POSIX SIGPIPE is at its
// default action, so that only the child's own choice can keep a gone
// reader from killing it.
Result RunProcess(const std::vector<std::string>& argv, Stdout kind,
                  const RunOptions& options = {});

}  // namespace linked_test

#endif  // LINKED_TESTS_PROCESS_HPP_
