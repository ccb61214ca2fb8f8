// SPDX-License-Identifier: MIT
// Compile cost, unit 2: list_ops.cpp, and the chain dumped to standard
// output after every change, as the demo does. Compiled beside
// forward_list_dump.cpp; never linked.
#include "list/node.hpp"

int main() {
  linked::Node<std::int64_t> linkedList{12, nullptr};
  const linked::ChainOwner owner(linkedList);
  for (const std::int64_t newVal : {4, 7, 22, 65, 2, 3, 1}) {
    linkedList.Add(newVal);
    linkedList.GoToEndWithOutput();
  }
  linkedList.Insert(10, 4);
  linkedList.GoToEndWithOutput();
  linkedList.Insert(11, 5);
  linkedList.GoToEndWithOutput();
  return linkedList.Index(11) == 5 ? 0 : 1;
}
