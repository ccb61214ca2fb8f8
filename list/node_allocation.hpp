// SPDX-License-Identifier: MIT
// Nodes from a caller's allocator: the Allocator concept, the machinery
// behind Node's Add and Insert overloads that take one and behind the
// ChainOwner built with one, and the guard that a Chain makes its nodes
// under too. Included by the headers of Node, ChainOwner and Chain; include
// list/node.hpp.
//
// Everything goes through std::allocator_traits, as the standard node
// containers do: the allocator is copied and rebound to the node type, and
// allocates, constructs, destroys and deallocates each node, one at a time.
#ifndef LINKED_LIST_NODE_ALLOCATION_HPP_
#define LINKED_LIST_NODE_ALLOCATION_HPP_

#include "list/detail/require_cxx20.hpp"

#include <concepts>
#include <cstddef>
#include <utility>

#include "list/detail/standard_parts.hpp"

namespace linked {

// The part of the standard Allocator requirements that tells an allocator
// from any other argument: a value type, allocate(n) and deallocate(p, n),
// copies, and == to say whether two of them can free each other's memory.
template <class Alloc>
concept Allocator = std::copy_constructible<Alloc> && std::equality_comparable<Alloc> &&
    requires(Alloc alloc, std::size_t n) {
  typename Alloc::value_type;
  alloc.deallocate(alloc.allocate(n), n);
};

namespace detail {

// `Alloc` rebound to nodes of type `NodeT`.
template <class NodeT, Allocator Alloc>
using NodeAllocator = typename std::allocator_traits<Alloc>::template rebind_alloc<NodeT>;

// The storage of one node, taken from `nodeAlloc` as the guard is made and
// given back as it goes, unless Release() took it first: so that a node whose
// value throws while it is built takes nothing from the allocator. Both kinds
// of node are made under one, a Node here and a Chain's node in
// list/detail/chain_base.hpp.
template <class NodeAlloc>
class AllocationGuard {
  using Traits = std::allocator_traits<NodeAlloc>;

 public:
  constexpr explicit AllocationGuard(NodeAlloc& nodeAlloc)
      : nodeAlloc_(nodeAlloc), storage_(Traits::allocate(nodeAlloc, 1)) {}
  AllocationGuard(const AllocationGuard&) = delete;
  AllocationGuard& operator=(const AllocationGuard&) = delete;
  constexpr ~AllocationGuard() {
    if (storage_ != nullptr) {
      Traits::deallocate(nodeAlloc_, storage_, 1);
    }
  }

  // The storage, for the node to be built in.
  [[nodiscard]] constexpr typename Traits::value_type* Get() const noexcept {
    return std::to_address(storage_);
  }
  // Hands the storage over, which the guard no longer gives back.
  constexpr void Release() noexcept { storage_ = nullptr; }

 private:
  NodeAlloc& nodeAlloc_;
  typename Traits::pointer storage_;
};

// Allocates and constructs one `NodeT{newVal, nextNode}` through a copy of
// `alloc` rebound to NodeT. If construction throws, the storage goes back to
// the allocator before the exception leaves, so a failed call has taken
// nothing from it. The node is built from a NodeT prvalue because it is an
// aggregate, which the allocator's construct cannot build from its members
// everywhere: that costs one move of the value more than `new` does.
template <class NodeT, Allocator Alloc, class T>
constexpr NodeT* NewNode(const Alloc& alloc, T&& newVal, NodeT* nextNode) {
  using Traits = std::allocator_traits<NodeAllocator<NodeT, Alloc>>;
  NodeAllocator<NodeT, Alloc> nodeAlloc(alloc);
  AllocationGuard guard(nodeAlloc);
  NodeT* const node = guard.Get();
  Traits::construct(nodeAlloc, node, NodeT{std::forward<T>(newVal), nextNode});
  guard.Release();
  return node;
}

// Destroys `node` and gives its storage back to `nodeAlloc`, an allocator
// equal to the one that created it.
template <class NodeT, class NodeAlloc>
constexpr void DeleteNode(NodeAlloc& nodeAlloc, NodeT* node) noexcept {
  using Traits = std::allocator_traits<NodeAlloc>;
  const typename Traits::pointer storage =
      std::pointer_traits<typename Traits::pointer>::pointer_to(*node);
  Traits::destroy(nodeAlloc, node);
  Traits::deallocate(nodeAlloc, storage, 1);
}

}  // namespace detail
}  // namespace linked

#endif  // LINKED_LIST_NODE_ALLOCATION_HPP_
