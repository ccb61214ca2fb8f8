// SPDX-License-Identifier: MIT
// tests/support/process.hpp on Windows: CreateProcess, named pipes in message mode,
// scratch files deleted on close. A pipe in message mode keeps each WriteFile
// as a message of its own, however the reader reads, so the messages are the
// write calls; that works the same on Windows and under wine, where a trace
// of the system calls would be wine's own.
//
// Built on Windows only. The guard lets a tool that reads every source of
// the tree elsewhere (clang-tidy on Linux) pass over it.
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "process.hpp"

namespace linked_test {

std::string_view Unavailable(Stdout kind) {
  switch (kind) {
    case Stdout::kTerminal:
      return "a Windows console keeps a screen of cells, not the bytes written to it, so a test "
             "cannot read back what reached it; the pipe and the file stand for it, the line "
             "writer taking the same path for every kind of handle";
    case Stdout::kFull:
      return "Windows has no device like /dev/full that refuses every write";
    default:
      return "";
  }
}

std::string_view WritesUnseen(Stdout kind) {
  switch (kind) {
    case Stdout::kPipe:
    case Stdout::kSlowPipe:
    case Stdout::kUnreadPipe:
      return "";
    default:
      return "Windows shows its write calls one by one only on a pipe in message mode; the line "
             "writer takes the same path for every kind of handle";
  }
}

namespace {

struct CloseHandleOf {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
// A handle closed when it goes; null for none (INVALID_HANDLE_VALUE is
// turned into null where a call returns it).
using Handle = std::unique_ptr<void, CloseHandleOf>;

Handle Owned(HANDLE handle) { return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle); }

// Returns a new empty file for reading and writing that the child inherits,
// deleted once every handle to it is closed.
Handle ScratchFile() {
  static int count = 0;
  char directory[MAX_PATH + 1];
  GetTempPathA(sizeof directory, directory);
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const std::string path = std::string(directory) + "linked_test_" +
                           std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++count);
  Handle file =
      Owned(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inheritable,
                        CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  EXPECT_NE(file, nullptr) << "cannot make " << path << ": error " << GetLastError();
  return file;
}

// Returns all that `file` holds. The child shares its file position, so the
// read starts over from the beginning.
std::string ReadFileOf(HANDLE file) {
  std::string text;
  if (file == nullptr || SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
    return text;
  }
  char buffer[4096];
  for (DWORD n = 0; ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0;) {
    text.append(buffer, n);
  }
  return text;
}

// A pipe in message mode: `reader` for us, `writer` for the child.
struct MessagePipe {
  Handle reader;
  Handle writer;
};

// Makes a pipe whose buffer holds `size` bytes. With `noWait` the child's
// end is set to PIPE_NOWAIT: a WriteFile that does not fit takes nothing.
MessagePipe NewMessagePipe(DWORD size, bool noWait = false) {
  static int count = 0;
  const std::string name = "\\\\.\\pipe\\linked_test_" + std::to_string(GetCurrentProcessId()) +
                           "_" + std::to_string(++count);
  MessagePipe pipe;
  pipe.reader = Owned(CreateNamedPipeA(
      name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, size,
      size, 0, nullptr));
  EXPECT_NE(pipe.reader, nullptr) << "cannot make " << name << ": error " << GetLastError();
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  pipe.writer = Owned(CreateFileA(name.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0,
                                  &inheritable, OPEN_EXISTING, 0, nullptr));
  EXPECT_NE(pipe.writer, nullptr) << "cannot open " << name << ": error " << GetLastError();
  DWORD mode = PIPE_READMODE_MESSAGE | PIPE_NOWAIT;
  if (noWait && SetNamedPipeHandleState(pipe.writer.get(), &mode, nullptr, nullptr) == 0) {
    ADD_FAILURE() << "cannot set PIPE_NOWAIT on " << name << ": error " << GetLastError();
  }
  return pipe;
}

// Reads each message from `pipe` until every writer is gone. `slowly`
// reads in small pieces with pauses between them, so that a writer much
// faster than this finds the pipe full at nearly every write.
std::vector<std::string> ReadMessages(HANDLE pipe, bool slowly) {
  std::vector<std::string> messages;
  std::string message;
  char buffer[4096];
  const DWORD piece = slowly ? 512 : sizeof buffer;
  for (;;) {
    DWORD n = 0;
    const bool whole = ReadFile(pipe, buffer, piece, &n, nullptr) != 0;
    if (!whole && GetLastError() != ERROR_MORE_DATA) {
      break;  // ERROR_BROKEN_PIPE: the child and every copy of its end are gone
    }
    message.append(buffer, n);
    if (whole) {
      messages.push_back(std::move(message));
      message.clear();
    }
    if (slowly) {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }
  return messages;
}

// Quotes `arg` so that the child's C runtime reads it back as it is.
std::string Quoted(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
    return arg;
  }
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them.
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    quoted += c;
    backslashes = 0;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + '"';
}

std::string GiveUp(const std::string& program, std::chrono::milliseconds deadline) {
  std::ostringstream ending;
  ending << "given up after " << std::chrono::duration<double>(deadline).count() << " s";
  ADD_FAILURE() << program << " was still running: " << ending.str() << " and killed";
  return ending.str();
}

}  // namespace

Result RunProcess(const std::vector<std::string>& argv, Stdout kind, const RunOptions& options) {
  Result result;
  if (const std::string_view why = Unavailable(kind); !why.empty()) {
    ADD_FAILURE() << "no such stdout here: " << why;
    return result;
  }
  if (options.count_writes && !WritesUnseen(kind).empty()) {
    ADD_FAILURE() << WritesUnseen(kind);
  }
  if (!options.environment.empty()) {
    ADD_FAILURE() << "a child's environment is set here on POSIX only";
  }
  std::string command_line;
  for (const std::string& arg : argv) {
    command_line.append(command_line.empty() ? "" : " ").append(Quoted(arg));
  }

  const Handle err = ScratchFile();
  Handle file;
  MessagePipe pipe;
  HANDLE child_stdout = nullptr;
  switch (kind) {
    case Stdout::kPipe:
    case Stdout::kUnreadPipe:
    case Stdout::kBrokenPipe:
      pipe = NewMessagePipe(64 * 1024);
      break;
    case Stdout::kSlowPipe:
      pipe = NewMessagePipe(4096);  // a long line never fits at once
      break;
    case Stdout::kNoWaitPipe:
      pipe = NewMessagePipe(64 * 1024, /*noWait=*/true);
      break;
    case Stdout::kFile:
      file = ScratchFile();
      child_stdout = file.get();
      break;
    default:  // kClosed: started without a standard output
      break;
  }
  if (pipe.writer != nullptr) {
    child_stdout = pipe.writer.get();
  }
  if (kind == Stdout::kBrokenPipe) {
    pipe.reader.reset();  // the reader is gone before the first write
  }

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = child_stdout;
  startup.hStdError = err.get();
  PROCESS_INFORMATION started{};
  const bool spawned = CreateProcessA(argv[0].c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                      0, nullptr, nullptr, &startup, &started) != 0;
  EXPECT_TRUE(spawned) << "cannot start " << argv[0] << ": error " << GetLastError();
  const Handle process(spawned ? started.hProcess : nullptr);
  const Handle thread(spawned ? started.hThread : nullptr);
  pipe.writer.reset();  // only the child's copy is left, so its end ends the reads

  std::vector<std::string> messages;
  std::thread reader;
  if (pipe.reader != nullptr && kind != Stdout::kUnreadPipe && kind != Stdout::kNoWaitPipe) {
    reader = std::thread([&messages, &pipe, kind] {
      messages = ReadMessages(pipe.reader.get(), kind == Stdout::kSlowPipe);
    });
  }
  if (!spawned) {
    result.ending = "not started";
  } else {
    const auto wait = static_cast<DWORD>(options.deadline.count());
    if (WaitForSingleObject(process.get(), wait) == WAIT_TIMEOUT) {
      TerminateProcess(process.get(), 1);
      WaitForSingleObject(process.get(), INFINITE);
      result.ending = GiveUp(argv[0], options.deadline);
    } else {
      DWORD code = 0;
      GetExitCodeProcess(process.get(), &code);
      result.ending = "exit status " + std::to_string(code);
    }
  }
  if (reader.joinable()) {
    reader.join();
  } else if (pipe.reader != nullptr) {
    messages = ReadMessages(pipe.reader.get(), false);
  }
  for (const std::string& message : messages) {
    result.out += message;
  }
  if (options.count_writes) {
    result.writes = std::move(messages);
  }
  if (kind == Stdout::kFile) {
    result.out = ReadFileOf(file.get());
  }
  result.err = ReadFileOf(err.get());
  return result;
}

}  // namespace linked_test

#endif  // _WIN32
