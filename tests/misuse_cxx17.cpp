// SPDX-License-Identifier: MIT
// Must not compile when built as C++17: the error must name C++20 before
// anything else fails.
#include "list/node.hpp"

int main() {
  const linked::Node<int> head{12};
  head.GoToEndWithOutput();
}
