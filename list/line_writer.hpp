// The line convention that the dump shares with the programs printing beside
// it: a line is composed whole, ends in a line feed, and reaches standard
// output in one write call of its own, after whatever stdio still holds for
// stdout. Included by list/node.hpp.
#ifndef LINKED_LIST_LINE_WRITER_HPP_
#define LINKED_LIST_LINE_WRITER_HPP_

#include <cstddef>
#include <cstdio>
#include <string_view>

// POSIX write(2) hands a line of any length to the descriptor at once,
// where stdio's fwrite splits one longer than its buffer. Without POSIX the
// line goes through stdio.
#if __has_include(<unistd.h>)
#include <unistd.h>

#include <cerrno>
#define LINKED_HAS_POSIX_WRITE 1
#else
#define LINKED_HAS_POSIX_WRITE 0
#endif

namespace linked {

// Writes `line` to standard output in one write call of its own, when stdout
// is a terminal, a regular file or a blocking pipe. Text that stdio holds for
// stdout was printed first, so it is flushed first, in writes of its own;
// text printed afterwards follows the line. Failures are ignored: a line
// that cannot be written is dropped.
inline void WriteLine(std::string_view line) noexcept {
  static_cast<void>(std::fflush(stdout));
#if LINKED_HAS_POSIX_WRITE
  const int descriptor = fileno(stdout);
  while (!line.empty()) {
    const ssize_t written = ::write(descriptor, line.data(), line.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;  // a signal came before anything was written
      }
      return;
    }
    // A short write (a signal, a full disk, a file size limit) leaves the
    // rest for another call, which an error then ends.
    line.remove_prefix(static_cast<std::size_t>(written));
  }
#else
  static_cast<void>(std::fwrite(line.data(), 1, line.size(), stdout));
  static_cast<void>(std::fflush(stdout));
#endif
}

}  // namespace linked

#undef LINKED_HAS_POSIX_WRITE

#endif  // LINKED_LIST_LINE_WRITER_HPP_
