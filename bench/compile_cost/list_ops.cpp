// SPDX-License-Identifier: MIT
// Compile cost, unit 1: the demo's chain built, searched and freed through
// the list, with no dump. Compiled by bench/compile_cost.sh beside
// forward_list_ops.cpp, which does the same work; never linked.
#include "list/node.hpp"

int main() {
  linked::Node<std::int64_t> linkedList{12, nullptr};
  const linked::ChainOwner owner(linkedList);
  for (const std::int64_t newVal : {4, 7, 22, 65, 2, 3, 1}) {
    linkedList.Add(newVal);
  }
  linkedList.Insert(10, 4);
  linkedList.Insert(11, 5);
  return linkedList.Index(11) == 5 ? 0 : 1;
}
