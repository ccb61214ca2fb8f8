// SPDX-License-Identifier: MIT
// linked::ChainOwner: the scope guard that frees every node behind a head
// that stays in one scope. Included by list/node.hpp; include that.
#ifndef LINKED_LIST_CHAIN_OWNER_HPP_
#define LINKED_LIST_CHAIN_OWNER_HPP_

#include "list/detail/require_cxx20.hpp"

#include <concepts>
#include <type_traits>

#include "list/detail/node_walks.hpp"
#include "list/detail/standard_parts.hpp"
#include "list/node_allocation.hpp"
#include "list/plain_node.hpp"

namespace linked {
namespace detail {

// Hands `free` every node behind `head`, in a loop, after making `head` a
// chain of one; what the owners below run when they go out of scope.
template <class T, class Free>
constexpr void FreeBehind(Node<T>& head, Free free) noexcept {
  Node<T>* const first = head.next;
  head.next = nullptr;
  FreeRun(first, nullptr, free);
}

}  // namespace detail

// Frees every node behind a head when it goes out of scope, and leaves the
// head a chain of one. Declare it right after the head so that it lives
// exactly as long: no node is freed while the head can still reach it. As a
// temporary it would free the chain at once, so its constructor is
// [[nodiscard]]. Nodes linked behind a copy of the head that the head cannot
// reach (Add on a copy of a one-node chain, say) are not its to free. Costs
// nothing per node until it runs; then it walks the chain once, in a loop, so
// a chain of any length is freed on a small stack. This one frees plain
// nodes with delete; ChainOwner<T, Alloc>, below, frees nodes from an
// allocator.
template <std::equality_comparable T, class Alloc = void>
class ChainOwner {
  static_assert(std::is_void_v<Alloc>, "ChainOwner<T, Alloc> needs an allocator as Alloc");

 public:
  [[nodiscard]] constexpr explicit ChainOwner(Node<T>& head) noexcept
      : head_(std::addressof(head)) {}
  ChainOwner(const ChainOwner&) = delete;
  ChainOwner& operator=(const ChainOwner&) = delete;

  constexpr ~ChainOwner() {
    detail::FreeBehind(*head_, [](Node<T>* done) { delete done; });
  }

 private:
  Node<T>* head_;
};

template <std::equality_comparable T>
ChainOwner(Node<T>&) -> ChainOwner<T>;

// Frees, like the plain owner, every node behind a head, through a copy of
// the allocator that created them, rebound to Node: each node is destroyed
// and deallocated, never deleted. Build it with an allocator equal to the one
// given to every Add and Insert on the chain.
template <std::equality_comparable T, Allocator Alloc>
class ChainOwner<T, Alloc> {
 public:
  [[nodiscard]] constexpr ChainOwner(Node<T>& head, const Alloc& alloc) noexcept
      : head_(std::addressof(head)), nodeAlloc_(alloc) {}
  ChainOwner(const ChainOwner&) = delete;
  ChainOwner& operator=(const ChainOwner&) = delete;

  constexpr ~ChainOwner() {
    detail::FreeBehind(*head_, [this](Node<T>* done) { detail::DeleteNode(nodeAlloc_, done); });
  }

 private:
  Node<T>* head_;
  detail::NodeAllocator<Node<T>, Alloc> nodeAlloc_;
};

template <std::equality_comparable T, Allocator Alloc>
ChainOwner(Node<T>&, const Alloc&) -> ChainOwner<T, Alloc>;

}  // namespace linked

#endif  // LINKED_LIST_CHAIN_OWNER_HPP_
