// SPDX-License-Identifier: MIT
// Must not compile: a dump to standard output of a type that prints through
// its operator<<, declared here with <iosfwd> alone, in a unit that never
// includes <ostream>. The one error must say to include it.
#include <iosfwd>

#include "list/node.hpp"

struct Logged {
  int id;
  bool operator==(const Logged&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Logged& logged);

int main() {
  const linked::Node<Logged> head{{1}};
  head.GoToEndWithOutput();
}
