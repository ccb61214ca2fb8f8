// SPDX-License-Identifier: MIT
// Must not compile when built as C++17: one error, naming C++20, and none
// after it.
#include "list/node.hpp"

int main() {
  const linked::Node<int> head{12};
  head.GoToEndWithOutput();
}
