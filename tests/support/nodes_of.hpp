// SPDX-License-Identifier: MIT
// Every node of a chain, for the tests that check the real links rather than
// the values alone.
#ifndef LINKED_TESTS_NODES_OF_HPP_
#define LINKED_TESTS_NODES_OF_HPP_

#include <vector>

#include "list/node.hpp"

// Returns every node reached from `head`, in chain order.
template <class T>
std::vector<linked::Node<T>*> NodesOf(linked::Node<T>& head) {
  std::vector<linked::Node<T>*> nodes;
  for (linked::Node<T>* node = &head; node != nullptr; node = node->next) {
    nodes.push_back(node);
  }
  return nodes;
}

#endif  // LINKED_TESTS_NODES_OF_HPP_
