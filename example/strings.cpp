// SPDX-License-Identifier: MIT
// Builds a chain of strings, edits it and prints it.
#include <iostream>
#include <string>

#include "list/node.hpp"

int main() {
  linked::Node<std::string> head{"hello"};
  const linked::ChainOwner owner(head);  // frees the nodes behind head when main returns

  head.Add("world");
  head.Insert("wide", 1);
  head.GoToEndWithOutput();

  std::cout << "\"world\" is at position " << head.Index("world") << '\n';
}
