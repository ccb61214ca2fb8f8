// SPDX-License-Identifier: MIT
// Must not compile: a dump of an element type without a text form. The
// error must say, within its first lines, to give the type an operator<<.
#include "list/node.hpp"

struct Unprintable {
  int id;
  bool operator==(const Unprintable&) const = default;
};

int main() {
  const linked::Node<Unprintable> head{{1}};
  head.GoToEndWithOutput();
}
