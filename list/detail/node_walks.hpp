// SPDX-License-Identifier: MIT
// The walks that every kind of chain shares, a head of plain Nodes and a
// Chain's nodes alike: the step to the next node, the one loop that frees a
// run of nodes, and the search behind both Index operations.
//
// A node here is anything with a `next` that points to the next node, or to
// a base of it that holds only `next`, as a raw or a fancy pointer; the
// search also needs its `val`.
#ifndef LINKED_LIST_DETAIL_NODE_WALKS_HPP_
#define LINKED_LIST_DETAIL_NODE_WALKS_HPP_

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "list/detail/standard_parts.hpp"

namespace linked {
namespace detail {

// Returns the node behind `node`, or null at the last one.
template <class NodeType>
constexpr NodeType* NextOf(NodeType* node) noexcept {
  return static_cast<NodeType*>(std::to_address(node->next));
}

// Hands `free` each node from `first` up to `stop`, which it does not free,
// in a loop: a run of any length is freed on a small stack. Each node's
// successor is read before the node is freed. Returns how many were freed.
template <class NodeType, class Free>
constexpr std::size_t FreeRun(NodeType* first, std::type_identity_t<const NodeType*> stop,
                              Free free) noexcept {
  std::size_t freed = 0;
  while (first != stop) {
    NodeType* const next = NextOf(first);
    free(first);
    first = next;
    ++freed;
  }
  return freed;
}

// Returns the position of the first node from `currPos` on, counted from 0,
// whose `val` equals `cmpVal`, or -1 when none does (always for a null
// `currPos`). Walks up to the match.
template <class NodeType, class T>
constexpr std::int64_t IndexOf(const NodeType* currPos, const T& cmpVal) noexcept(
    noexcept(static_cast<bool>(std::declval<const T&>() == std::declval<const T&>()))) {
  std::int64_t index = 0;
  for (; currPos != nullptr; currPos = NextOf(currPos)) {
    if (currPos->val == cmpVal) {
      return index;
    }
    ++index;
  }
  return -1;
}

}  // namespace detail
}  // namespace linked

#endif  // LINKED_LIST_DETAIL_NODE_WALKS_HPP_
