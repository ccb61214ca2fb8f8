// The line convention shared by the list's dump and by programs that print
// beside it: every line is composed whole and handed to standard output in
// one write call of its own. Included by list/node.hpp.
#ifndef LINKED_LIST_LINE_WRITER_HPP_
#define LINKED_LIST_LINE_WRITER_HPP_

#include <cstddef>
#include <cstdio>

namespace linked::detail {

// Hands one whole line to standard output and flushes it, so that the line
// reaches the file descriptor in a single write call. Results are ignored.
inline void WriteLine(const char* line, std::size_t length) noexcept {
  static_cast<void>(std::fwrite(line, 1, length, stdout));
  static_cast<void>(std::fflush(stdout));
}

}  // namespace linked::detail

#endif  // LINKED_LIST_LINE_WRITER_HPP_
