// SPDX-License-Identifier: MIT
// CapturedStdout: what a piece of code writes to standard output, byte for
// byte. GoogleTest's CaptureStdout reads its file back in text mode, which on
// Windows takes "\r\n" for "\n" and so hides a carriage return in a line.
#ifndef LINKED_TESTS_CAPTURED_STDOUT_HPP_
#define LINKED_TESTS_CAPTURED_STDOUT_HPP_

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace linked_test {

#ifdef _WIN32
inline int DescriptorOf(std::FILE* file) { return _fileno(file); }
inline int DuplicateDescriptor(int descriptor) { return _dup(descriptor); }
// The C runtime keeps a text or binary mode per descriptor, which _dup2
// copies: `to` keeps its own, so that stdout writes to the scratch file as
// it would to the console, a pipe or a file.
inline int MoveDescriptor(int from, int to) {
  const int mode = _setmode(to, _O_BINARY);
  const int moved = _dup2(from, to);
  static_cast<void>(_setmode(to, mode));
  return moved;
}
inline int CloseDescriptor(int descriptor) { return _close(descriptor); }

// Returns a new empty file open for update in binary mode, deleted when
// closed. Windows' tmpfile makes its file in the root of the current drive,
// where a user may not write.
inline std::FILE* ScratchFile() {
  static int count = 0;
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("linked_stdout_" + std::to_string(_getpid()) + "_" + std::to_string(++count));
  // "D" deletes the file once it is closed.
  return std::fopen(path.string().c_str(), "w+bD");
}
#else
inline int DescriptorOf(std::FILE* file) { return fileno(file); }
inline int DuplicateDescriptor(int descriptor) { return dup(descriptor); }
inline int MoveDescriptor(int from, int to) { return dup2(from, to); }
inline int CloseDescriptor(int descriptor) { return close(descriptor); }

// Returns a new empty file open for update in binary mode, deleted when
// closed.
inline std::FILE* ScratchFile() { return std::tmpfile(); }
#endif

// Runs `run` with descriptor 1, and so stdout, sent to a scratch file, and
// returns the bytes that reached it; stdio's own text for stdout counts too,
// flushed before and after. Stdout is back as it was on return, even if
// `run` throws.
template <class Run>
std::string CapturedStdout(Run run) {
  struct Close {
    void operator()(std::FILE* file) const { static_cast<void>(std::fclose(file)); }
  };
  const std::unique_ptr<std::FILE, Close> file(ScratchFile());
  if (file == nullptr) {
    return "(no scratch file to capture stdout in)";
  }
  struct Restore {
    int saved;
    ~Restore() {
      static_cast<void>(std::fflush(stdout));
      static_cast<void>(MoveDescriptor(saved, 1));
      static_cast<void>(CloseDescriptor(saved));
    }
  };
  {
    static_cast<void>(std::fflush(stdout));
    const Restore restore{DuplicateDescriptor(1)};
    static_cast<void>(MoveDescriptor(DescriptorOf(file.get()), 1));
    run();
  }
  std::string text;
  std::rewind(file.get());
  char buffer[4096];
  for (std::size_t n = 0; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) {
    text.append(buffer, n);
  }
  return text;
}

}  // namespace linked_test

#endif  // LINKED_TESTS_CAPTURED_STDOUT_HPP_
