// SPDX-License-Identifier: MIT
// tests/support/process.hpp on POSIX: posix_spawn, pipes, a pseudo-terminal,
// /dev/full, and strace to see the write calls.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "process.hpp"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace linked_test {

std::string_view Unavailable(Stdout kind) {
  if (kind == Stdout::kNoWaitPipe) {
    return "POSIX has no pipe that takes nothing and reports success: a non-blocking one answers "
           "EAGAIN, and the writer waits for room (long_dump's nonblocking mode)";
  }
  return "";
}

namespace {

// Returns whether PATH has an executable `program`, where posix_spawnp looks.
bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream directories(path == nullptr ? "" : path);
  for (std::string directory; std::getline(directories, directory, ':');) {
    if (access((directory.empty() ? program : directory + '/' + program).c_str(), X_OK) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

// strace shows the write calls; the test `prerequisites` names its package.
std::string_view WritesUnseen(Stdout /*kind*/) {
  static const bool kStraceFound = OnPath("strace");
  return kStraceFound ? "" : "strace is not on PATH: the write calls cannot be seen";
}

namespace {

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n = 0; (n = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// Reads to the end in small pieces with pauses between them, so that a
// writer much faster than this finds the pipe full at nearly every write.
std::string ReadSlowly(int fd) {
  std::string text;
  char buffer[512];
  for (ssize_t n = 0; (n = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
    usleep(50);
  }
  return text;
}

std::string ReadFile(std::FILE* file) {
  std::rewind(file);
  return ReadAll(fileno(file));
}

// Undoes strace's escapes in the text of a write call; ours print nothing
// that it shows in octal.
std::string Unescaped(const std::string& shown) {
  std::string text;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] != '\\' || i + 1 == shown.size()) {
      text += shown[i];
      continue;
    }
    switch (const char escaped = shown[++i]) {
      case 'n':
        text += '\n';
        break;
      case '"':
      case '\\':
        text += escaped;
        break;
      default:
        ADD_FAILURE() << "unexpected escape \\" << escaped << " in " << shown;
    }
  }
  return text;
}

// Returns the text of each write call to standard output in strace's log at
// `path`. Sanitizer runtimes write to descriptors of their own; those are
// passed over.
std::vector<std::string> WritesInLog(const char* path) {
  // Each line of the log reads: write(1, "text", length) = result
  std::ifstream log(path);
  std::vector<std::string> written;
  for (std::string line; std::getline(log, line);) {
    const std::string prefix = "write(1, \"";
    const std::size_t end = line.rfind("\", ");
    if (line.rfind(prefix, 0) != 0) {
      EXPECT_EQ(line.rfind("write(", 0), 0U) << "not a write call: " << line;
      continue;
    }
    if (end == std::string::npos || end < prefix.size()) {
      ADD_FAILURE() << "cannot read " << line;
      continue;
    }
    written.push_back(Unescaped(line.substr(prefix.size(), end - prefix.size())));
  }
  return written;
}

// Waits for `pid` to end until `deadline`; false if it is still running.
bool WaitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline, int& status) {
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Reports as a test failure that `program` was given up at the deadline;
// returns its ending.
std::string GiveUp(const std::string& program, std::chrono::milliseconds deadline) {
  std::ostringstream ending;
  ending << "given up after " << std::chrono::duration<double>(deadline).count() << " s";
  ADD_FAILURE() << program << " was still running: " << ending.str() << " and killed";
  return ending.str();
}

std::string EndingOf(int status) {
  if (WIFSIGNALED(status)) {
    return "signal " + std::to_string(WTERMSIG(status));
  }
  return "exit status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

Result RunProcess(const std::vector<std::string>& argv, Stdout kind, const RunOptions& options) {
  std::vector<std::string> command;
  char log_path[] = "/tmp/linked_strace_XXXXXX";
  if (options.count_writes) {
    const int log_fd = mkstemp(log_path);
    EXPECT_GE(log_fd, 0);
    close(log_fd);
    // LeakSanitizer cannot work under ptrace; the untraced runs check leaks.
    // -s: the longest line a test writes, whole.
    command = {"strace",      "-qq",   "-e",     "trace=write", "-e",
               "signal=none", "-s",    "200000", "-E",          "ASAN_OPTIONS=detect_leaks=0",
               "-o",          log_path};
  }
  command.insert(command.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  args.reserve(command.size() + 1);
  for (const std::string& arg : command) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);

  std::FILE* err = std::tmpfile();
  std::FILE* file = std::tmpfile();
  int pipe_fds[2] = {-1, -1};
  int child_stdout = -1;  // the parent's copy, closed once the child has it
  int parent_reads = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fileno(err), STDERR_FILENO);
  switch (kind) {
    case Stdout::kPipe:
    case Stdout::kSlowPipe:
    case Stdout::kUnreadPipe:
    case Stdout::kBrokenPipe:
      EXPECT_EQ(pipe(pipe_fds), 0);
#ifdef F_SETPIPE_SZ
      // One page, the least Linux allows: a long line never fits at once.
      // Elsewhere the slow reader keeps the default size full all the same.
      if (kind == Stdout::kSlowPipe) {
        EXPECT_EQ(fcntl(pipe_fds[0], F_SETPIPE_SZ, 4096), 4096);
      }
#endif
      child_stdout = pipe_fds[1];
      parent_reads = pipe_fds[0];
      posix_spawn_file_actions_adddup2(&actions, child_stdout, STDOUT_FILENO);
      posix_spawn_file_actions_addclose(&actions, parent_reads);
      if (kind == Stdout::kBrokenPipe) {
        close(parent_reads);  // the reader is gone before the first write
        parent_reads = -1;
      }
      break;
    case Stdout::kFile:
      posix_spawn_file_actions_adddup2(&actions, fileno(file), STDOUT_FILENO);
      break;
    case Stdout::kTerminal: {
      parent_reads = posix_openpt(O_RDWR | O_NOCTTY);
      EXPECT_GE(parent_reads, 0);
      EXPECT_EQ(grantpt(parent_reads), 0);
      EXPECT_EQ(unlockpt(parent_reads), 0);
      child_stdout = open(ptsname(parent_reads), O_RDWR | O_NOCTTY);
      termios raw{};
      tcgetattr(child_stdout, &raw);
      cfmakeraw(&raw);
      tcsetattr(child_stdout, TCSANOW, &raw);
      posix_spawn_file_actions_adddup2(&actions, child_stdout, STDOUT_FILENO);
      posix_spawn_file_actions_addclose(&actions, parent_reads);
      break;
    }
    case Stdout::kClosed:
      posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
      break;
    case Stdout::kFull:
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
      break;
    case Stdout::kNoWaitPipe:
      ADD_FAILURE() << "no such stdout here: " << Unavailable(kind);
      break;
  }

  // A process group of its own, so that a child given up is killed with
  // whatever it started (strace's tracee).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  std::vector<char*> environment;
  for (char** setting = environ; *setting != nullptr; ++setting) {
    environment.push_back(*setting);
  }
  for (const std::string& setting : options.environment) {
    environment.push_back(const_cast<char*>(setting.c_str()));
  }
  environment.push_back(nullptr);

  pid_t pid = -1;
  const int spawned =
      posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environment.data());
  EXPECT_EQ(spawned, 0) << "cannot start " << command[0];
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  const auto deadline = std::chrono::steady_clock::now() + options.deadline;
  if (child_stdout >= 0) {
    close(child_stdout);
  }

  // Reading as the child writes keeps it from blocking on a full pipe or
  // terminal; what a terminal shows is not checked.
  Result result;
  std::thread reader;
  if (parent_reads >= 0 && kind != Stdout::kUnreadPipe) {
    reader = std::thread([&result, kind, parent_reads] {
      result.out = kind == Stdout::kSlowPipe ? ReadSlowly(parent_reads) : ReadAll(parent_reads);
    });
  }
  int status = 0;
  if (spawned != 0) {
    result.ending = "not started";
  } else if (WaitUntil(pid, deadline, status)) {
    result.ending = EndingOf(status);
  } else {
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
    result.ending = GiveUp(command[0], options.deadline);
  }
  if (reader.joinable()) {
    reader.join();
  } else if (parent_reads >= 0) {
    result.out = ReadAll(parent_reads);
  }
  if (parent_reads >= 0) {
    close(parent_reads);
  }
  if (kind == Stdout::kFile) {
    result.out = ReadFile(file);
  }
  result.err = ReadFile(err);
  std::fclose(file);
  std::fclose(err);
  if (options.count_writes) {
    result.writes = WritesInLog(log_path);
    std::remove(log_path);
  }
  return result;
}

}  // namespace linked_test
