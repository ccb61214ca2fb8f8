// SPDX-License-Identifier: MIT
// Must not compile: a dump into a caller's std::ostream in a unit that
// never includes <ostream>, even of numbers. The one error must say to
// include it.
#include <iosfwd>

#include "list/node.hpp"

void Log(std::ostream& out) {
  const linked::Node<int> head{12};
  head.GoToEndWithOutput(out);
}
