// SPDX-License-Identifier: MIT
// Prints a line of stdio text, a chain whose first node line is over 10,000
// characters long, then stdio text again. The process tests check that each
// reaches standard output in writes of its own, in this order.
#include <cstdio>
#include <string>

#include "list/node.hpp"

int main() {
  std::printf("before the dump\n");

  linked::Node<std::string> head{std::string(10'000, 'x')};
  const linked::ChainOwner owner(head);
  head.Add("short");
  head.GoToEndWithOutput();

  std::printf("after the dump\n");
}
