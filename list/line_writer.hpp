// SPDX-License-Identifier: MIT
// linked::WriteLine: a line of your own, written to standard output as the
// dump writes each of its lines, so that the two keep their order and each
// line stays whole (list/detail/stdout_lines.hpp says how, and what
// LINKED_NO_POSIX_WRITE changes). Include it beside list/node.hpp, which
// leaves it out: it takes a std::string_view, and <string_view> would cost
// every unit that includes the list more than the rest of it does.
#ifndef LINKED_LIST_LINE_WRITER_HPP_
#define LINKED_LIST_LINE_WRITER_HPP_

#include "list/detail/require_cxx20.hpp"

#include <string_view>

#include "list/detail/line_buffer.hpp"
#include "list/detail/stdout_lines.hpp"

namespace linked {

// Writes `line` to standard output in one write call of its own, after what
// stdio holds for stdout, as the dump writes each of its lines.
inline void WriteLine(std::string_view line) {
  detail::StdoutLines().Write({line.data(), line.size()});
}

}  // namespace linked

#endif  // LINKED_LIST_LINE_WRITER_HPP_
