// SPDX-License-Identifier: MIT
// The line convention that the dump shares with the programs printing beside
// it: a line is composed whole, ends in a line feed, and reaches standard
// output in one write call of its own, after whatever stdio still holds for
// stdout. Included by list/node.hpp.
//
// Define LINKED_NO_POSIX_WRITE to 1 (on the command line, or before the first
// include of the list) to send lines through stdio's fwrite and fflush even
// where POSIX write exists, as they go anyway without <unistd.h> and
// <poll.h>. They keep their order, but stdio may split a long line into
// several writes, and a write that fails with EAGAIN or EINTR (a non-blocking
// stdout, a signal) loses text there: stdio does not wait or retry.
#ifndef LINKED_LIST_LINE_WRITER_HPP_
#define LINKED_LIST_LINE_WRITER_HPP_

#include "list/detail/require_cxx20.hpp"

#include <cstddef>
#include <cstdio>
#include <string_view>

// POSIX write(2) hands a line of any length to the descriptor at once,
// where stdio's fwrite splits one longer than its buffer. Without POSIX the
// line goes through stdio.
#if __has_include(<unistd.h>) && __has_include(<poll.h>) && \
    !(defined(LINKED_NO_POSIX_WRITE) && LINKED_NO_POSIX_WRITE)
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#define LINKED_HAS_POSIX_WRITE 1
#else
#define LINKED_HAS_POSIX_WRITE 0
#endif

namespace linked {

// Each way of writing has a namespace of its own, so that translation units
// built with and without LINKED_NO_POSIX_WRITE link into one program without
// two different definitions of one inline function.
#if LINKED_HAS_POSIX_WRITE
namespace detail {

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

}  // namespace detail

inline namespace posix_write {
#else
inline namespace stdio_write {
#endif

// Writes `line` to standard output in one write call of its own, when stdout
// is a terminal, a regular file or a pipe with room for it. Text that stdio
// holds for stdout was printed first, so it is flushed first, in writes of
// its own; text printed afterwards follows the line. A write cut short by a
// signal or a full pipe goes on with the rest, after waiting for room if
// stdout is non-blocking; any other failure drops the rest of the line, and
// nothing is reported. Not noexcept: write and poll are cancellation points,
// and a cancelled thread unwinds through here.
inline void WriteLine(std::string_view line) {
  static_cast<void>(std::fflush(stdout));
#if LINKED_HAS_POSIX_WRITE
  const int descriptor = fileno(stdout);
  while (!line.empty()) {
    const ssize_t written = ::write(descriptor, line.data(), line.size());
    if (written >= 0) {
      // A short write (a signal, a full pipe, a full disk, a file size
      // limit) leaves the rest for another call, which an error then ends.
      line.remove_prefix(static_cast<std::size_t>(written));
    } else if (errno == EINTR) {
      continue;  // a signal came before anything was written
    } else if ((errno != EAGAIN && errno != EWOULDBLOCK) || !detail::AwaitWritable(descriptor)) {
      return;
    }
  }
#else
  static_cast<void>(std::fwrite(line.data(), 1, line.size(), stdout));
  static_cast<void>(std::fflush(stdout));
#endif
}

}  // inline namespace posix_write or stdio_write
}  // namespace linked

#undef LINKED_HAS_POSIX_WRITE

#endif  // LINKED_LIST_LINE_WRITER_HPP_
