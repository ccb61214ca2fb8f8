// SPDX-License-Identifier: MIT
// The writer behind the dump to standard output and behind WriteLine: a
// line is composed whole, ends in a line feed, and reaches standard output
// in one write call of its own, after whatever stdio still holds for stdout.
// Included by list/detail/node_lines.hpp and list/line_writer.hpp.
//
// Lines go to the system's own write: POSIX write(2), or on Windows
// WriteFile to the handle behind stdout, so that no stdio text mode turns
// their line feeds into "\r\n". On Windows the writer is
// list/detail/windows_write.hpp's, which includes <io.h> and declares
// WriteFile, and never <windows.h>.
//
// Define LINKED_NO_POSIX_WRITE to 1 (on the command line, or before the first
// include of the list) to send lines through stdio's fwrite and fflush even
// where POSIX write or WriteFile exists, as they go anyway on a system with
// neither. They keep their order, but stdio may split a long line into
// several writes, on Windows its text mode writes "\r\n" for each line feed,
// and a write that fails with EAGAIN or EINTR (a non-blocking stdout, a
// signal) loses text there: stdio does not wait or retry.
//
// Set it the same way for every translation unit of a program. Units that
// differ hold two definitions of the same inline functions, which C++ does
// not allow: the linker keeps one of each and the inliner either, call by
// call, so a unit's lines may go through the other unit's writer. What that
// can break is kept small: StdoutLines holds nothing in any configuration,
// so every mix of its constructors and Write functions still writes each
// line to standard output, in order.
#ifndef LINKED_LIST_DETAIL_STDOUT_LINES_HPP_
#define LINKED_LIST_DETAIL_STDOUT_LINES_HPP_

#include <cstddef>
#include <cstdio>

#include "list/detail/line_buffer.hpp"

// write(2) and WriteFile hand a line of any length to the system at once,
// where stdio's fwrite splits one longer than its buffer. With neither the
// line goes through stdio. Windows is asked first: MinGW has <unistd.h> too.
#if defined(LINKED_NO_POSIX_WRITE) && LINKED_NO_POSIX_WRITE
#define LINKED_HAS_WIN32_WRITE 0
#define LINKED_HAS_POSIX_WRITE 0
#elif defined(_WIN32)
#include "list/detail/windows_write.hpp"
#define LINKED_HAS_WIN32_WRITE 1
#define LINKED_HAS_POSIX_WRITE 0
#elif __has_include(<unistd.h>) && __has_include(<poll.h>)
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#define LINKED_HAS_WIN32_WRITE 0
#define LINKED_HAS_POSIX_WRITE 1
#else
#define LINKED_HAS_WIN32_WRITE 0
#define LINKED_HAS_POSIX_WRITE 0
#endif

// glibc, musl and Bionic say how much stdio holds for a stream, so that an
// empty stdout costs the POSIX writer no fflush as each dump starts. Asked
// only there: another system's include path may reach a header of that name
// that is not its own (a Windows cross-compile, the host's glibc).
#if LINKED_HAS_POSIX_WRITE && __has_include(<stdio_ext.h>)
#include <stdio_ext.h>
#define LINKED_HAS_FPENDING 1
#else
#define LINKED_HAS_FPENDING 0
#endif

namespace linked {
namespace detail {

// Hands stdio's pending text for stdout to the system, so that what was
// printed before a line comes out before it.
inline void FlushStdout() {
#if LINKED_HAS_FPENDING
  if (__fpending(stdout) == 0) {
    return;
  }
#endif
  static_cast<void>(std::fflush(stdout));
}

#if LINKED_HAS_POSIX_WRITE
// Waits until `descriptor`, full and non-blocking, can take more; false when
// it never will (an error or hang-up), so that the line is dropped.
inline bool AwaitWritable(int descriptor) {
  pollfd request{descriptor, POLLOUT, 0};
  for (;;) {
    const int ready = ::poll(&request, 1, -1);
    if (ready > 0) {
      return (request.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
    }
    if (ready < 0 && errno != EINTR) {
      return false;
    }
  }
}
#endif

// Standard output for a run of whole lines, each in one write call of its
// own, when stdout is a terminal, a regular file or a pipe with room for it;
// on Windows one WriteFile to the handle behind stdout, a console, a file or
// a pipe alike, with the bytes as they are. Text that stdio holds for stdout
// was printed first, so it is flushed first, in writes of its own, once for
// the run: nothing between its lines prints to stdout through stdio. A write
// cut short by a signal or a full pipe goes on with the rest, after waiting
// for room if stdout is non-blocking; a write that takes nothing, or any
// other failure, drops the rest of the line, and nothing is reported. Not
// noexcept: write and poll are cancellation points, and a cancelled thread
// unwinds through here.
//
// The POSIX writer finds the descriptor behind stdout once for the run, as
// it is made, and a dump follows stdout when it is reopened between dumps.
// The class is the same in every configuration (see LINKED_NO_POSIX_WRITE
// above): the descriptor is there in each, -1 where no POSIX writer made
// it, and then the POSIX writer finds it at each line, so that every mix of
// constructors and Write functions still writes each line to standard
// output, in order. Windows finds its handle at each line.
class StdoutLines {
 public:
#if LINKED_HAS_POSIX_WRITE
  StdoutLines() {
    FlushStdout();
    descriptor_ = fileno(stdout);
  }
#else
  StdoutLines() { FlushStdout(); }
#endif

#if LINKED_HAS_POSIX_WRITE
  void Write(Text line) const {
    const int descriptor = descriptor_ >= 0 ? descriptor_ : fileno(stdout);
    while (line.size != 0) {
      const ssize_t written = ::write(descriptor, line.chars, line.size);
      if (written > 0) {
        // A short write (a signal, a full pipe, a full disk, a file size
        // limit) leaves the rest for another call, which an error then ends.
        line = Text(line.chars + written, line.size - static_cast<std::size_t>(written));
      } else if (written < 0 && errno == EINTR) {
        continue;  // a signal came before anything was written
      } else if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) ||
                 !AwaitWritable(descriptor)) {
        // POSIX lets a write take nothing, and one that did would take
        // nothing again: the rest is dropped, as on a failure.
        return;
      }
    }
  }
#elif LINKED_HAS_WIN32_WRITE
  void Write(Text line) const { win32::WriteToStdout(line); }
#else
  void Write(Text line) const {
    static_cast<void>(std::fwrite(line.chars, 1, line.size, stdout));
    static_cast<void>(std::fflush(stdout));
  }
#endif

 private:
  int descriptor_ = -1;
};

}  // namespace detail
}  // namespace linked

#undef LINKED_HAS_WIN32_WRITE
#undef LINKED_HAS_POSIX_WRITE
#undef LINKED_HAS_FPENDING

#endif  // LINKED_LIST_DETAIL_STDOUT_LINES_HPP_
