// SPDX-License-Identifier: MIT
// Must not compile: a Chain's dump of an element type without a text form.
// The error must name the Chain's dump, not Node's, and say to give the type
// an operator<<.
#include "list/node.hpp"

struct Unprintable {
  int id;
  bool operator==(const Unprintable&) const = default;
};

int main() {
  const linked::Chain<Unprintable> chain{{1}, {2}};
  chain.GoToEndWithOutput();
}
