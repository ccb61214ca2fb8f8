// SPDX-License-Identifier: MIT
// The Win32 side of the line writer: the handle behind the C runtime's
// stdout, kernel32's WriteFile, and the loop that hands a line to it whole.
// Included by list/detail/stdout_lines.hpp on Windows only.
//
// It includes <io.h> (for _get_osfhandle) and <cstdio>, and declares
// WriteFile itself, in linked::detail::win32, rather than include
// <windows.h>: that header would bring its min and max macros and thousands
// of names into every program that includes the list. The declaration has
// the very types, calling convention and linkage that <windows.h> gives
// WriteFile, so the two agree whichever a program includes first.
#ifndef LINKED_LIST_DETAIL_WINDOWS_WRITE_HPP_
#define LINKED_LIST_DETAIL_WINDOWS_WRITE_HPP_

#include <io.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "list/detail/line_buffer.hpp"

// <windows.h> names this type at global scope; one named inside our
// namespace would be another type, and the declarations would disagree.
struct _OVERLAPPED;  // NOLINT(bugprone-reserved-identifier)

namespace linked {
namespace detail {
namespace win32 {

// BOOL WINAPI WriteFile(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED), as
// <windows.h> declares it: BOOL is int, HANDLE void*, DWORD unsigned long,
// WINAPI __stdcall, and kernel32 exports it.
extern "C" __declspec(dllimport) int __stdcall WriteFile(void* file, const void* buffer,
                                                         unsigned long count,
                                                         unsigned long* written,
                                                         ::_OVERLAPPED* overlapped);

// Returns the handle of the C runtime's stdout, which follows freopen and
// _dup2; null when stdout has none: a program started without a standard
// output, or without a console to give it one.
inline void* StdoutHandle() {
  const int descriptor = _fileno(stdout);
  if (descriptor < 0) {
    return nullptr;  // stdout is tied to no descriptor at all
  }
  // -1 is INVALID_HANDLE_VALUE, and -2 the C runtime's mark for a standard
  // handle that the process was started without.
  const std::intptr_t handle = _get_osfhandle(descriptor);
  return handle == -1 || handle == -2 ? nullptr : reinterpret_cast<void*>(handle);
}

// Writes `line` to the handle behind stdout, a console, a file or a pipe
// alike, with the bytes as they are, in one WriteFile call; failures are
// ignored.
inline void WriteToStdout(Text line) {
  void* const handle = StdoutHandle();
  if (handle == nullptr) {
    return;
  }
  // WriteFile counts in an unsigned long, 32 bits on Windows; only a line
  // over 4 GiB takes two calls.
  constexpr std::size_t kMostPerCall = static_cast<unsigned long>(-1);
  while (line.size != 0) {
    const auto count =
        static_cast<unsigned long>(line.size < kMostPerCall ? line.size : kMostPerCall);
    unsigned long written = 0;
    // A short write (a full disk) leaves the rest for another call, which
    // an error then ends. A call that takes nothing ends the line too, as
    // a pipe set to PIPE_NOWAIT answers when full: retrying would spin.
    if (WriteFile(handle, line.chars, count, &written, nullptr) == 0 || written == 0) {
      return;
    }
    line = Text(line.chars + written, line.size - written);
  }
}

}  // namespace win32
}  // namespace detail
}  // namespace linked

#endif  // LINKED_LIST_DETAIL_WINDOWS_WRITE_HPP_
