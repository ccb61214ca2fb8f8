// SPDX-License-Identifier: MIT
// The allocator-aware base of linked::Chain: it holds the head and the node
// allocator, makes and frees nodes through the allocator, makes runs of new
// nodes that are freed whole if one of them throws, takes the nodes of
// another chain, and hands the allocator on as the propagate_on_container_*
// traits say. Nothing here knows forward_list's members: those are
// list/chain.hpp's. Included by list/chain.hpp; include list/node.hpp.
#ifndef LINKED_LIST_DETAIL_CHAIN_BASE_HPP_
#define LINKED_LIST_DETAIL_CHAIN_BASE_HPP_

#include <concepts>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "list/detail/chain_node.hpp"
#include "list/detail/link_algorithms.hpp"
#include "list/detail/node_walks.hpp"
#include "list/detail/standard_parts.hpp"
#include "list/node_allocation.hpp"

// MSVC keeps an empty member's byte under the standard spelling, and drops it
// under its own.
#if __has_cpp_attribute(msvc::no_unique_address)
#define LINKED_NO_UNIQUE_ADDRESS [[msvc::no_unique_address]]
#else
#define LINKED_NO_UNIQUE_ADDRESS [[no_unique_address]]
#endif

namespace linked {
namespace detail {

template <class Alloc, class T>
concept AllocatorOf = Allocator<Alloc> && std::same_as<typename Alloc::value_type, T>;

template <class T, class Alloc>
class ChainBase {
  // First, so that a wrong Alloc is told in a sentence before anything else
  // fails on it.
  static_assert(Allocator<Alloc>, "linked::Chain<T, Alloc> needs an allocator as Alloc");
  static_assert(!Allocator<Alloc> || AllocatorOf<Alloc, T>,
                "linked::Chain<T, Alloc> needs an allocator of T, as the standard containers do");

 protected:
  using VoidPtr = typename std::allocator_traits<Alloc>::void_pointer;
  using Link = ChainLink<VoidPtr>;
  using LinkPtr = typename Link::Pointer;
  using NodeT = ChainNode<T, VoidPtr>;
  using NodeAlloc = typename std::allocator_traits<Alloc>::template rebind_alloc<NodeT>;
  using NodeTraits = std::allocator_traits<NodeAlloc>;
  using Links = LinkAlgorithms<VoidPtr>;
  using Detached = typename Links::Detached;

  static constexpr bool kAlwaysEqual = NodeTraits::is_always_equal::value;
  static constexpr bool kPropagatesOnCopy =
      NodeTraits::propagate_on_container_copy_assignment::value;
  static constexpr bool kPropagatesOnMove =
      NodeTraits::propagate_on_container_move_assignment::value;
  static constexpr bool kPropagatesOnSwap = NodeTraits::propagate_on_container_swap::value;

  constexpr explicit ChainBase(const NodeAlloc& alloc) noexcept : nodeAlloc_(alloc) {}
  // Takes `other`'s nodes and allocator, leaving `other` empty.
  constexpr ChainBase(ChainBase&& other) noexcept : nodeAlloc_(std::move(other.nodeAlloc_)) {
    Links::Take(head_, other.head_);
  }
  ChainBase(const ChainBase&) = delete;
  ChainBase& operator=(const ChainBase&) = delete;
  ChainBase& operator=(ChainBase&&) = delete;

  // Frees every node: a chain of any length on a small stack, and what a
  // constructor that threw had made so far.
  constexpr ~ChainBase() { EraseAll(); }

  static constexpr T& ValueOf(LinkPtr link) noexcept { return ValueAt<T, VoidPtr>(link); }

  // Making and freeing nodes.

  // Allocates a node and constructs its value from `args` through the
  // allocator; if that throws, the storage goes back first.
  template <class... Args>
  constexpr LinkPtr NewNode(Args&&... args) {
    AllocationGuard<NodeAlloc> guard(nodeAlloc_);
    NodeT* const node = std::construct_at(guard.Get());
    NodeTraits::construct(nodeAlloc_, std::addressof(node->val), std::forward<Args>(args)...);
    guard.Release();
    return LinkPointerTo<LinkPtr>(node);
  }

  // Destroys the value of the node at `link` and gives the node back.
  constexpr void DeleteNode(Link* link) noexcept {
    NodeT* const node = static_cast<NodeT*>(link);
    NodeTraits::destroy(nodeAlloc_, std::addressof(node->val));
    std::destroy_at(node);
    NodeTraits::deallocate(nodeAlloc_, PointerTo<typename NodeTraits::pointer>(*node), 1);
  }

  // What the erasing walks hand each node they free.
  struct Deleter {
    ChainBase* base;
    constexpr void operator()(Link* link) const noexcept { base->DeleteNode(link); }
  };

  // Frees the nodes between `prev` and `stop`, which stay; with a null
  // `stop`, every node behind `prev`, which becomes the last.
  constexpr void EraseBetween(LinkPtr prev, LinkPtr stop) noexcept {
    Links::EraseBetween(head_, prev, stop, Deleter{this});
  }
  // Frees every node; an empty chain is left untouched.
  constexpr void EraseAll() noexcept {
    if (head_.before.next != nullptr) {
      EraseBetween(head_.Before(), nullptr);
    }
  }

  // Makes a run of new nodes, each from one set of arguments, in no chain
  // until it is released; frees them all if one throws.
  class RunMaker {
   public:
    constexpr explicit RunMaker(ChainBase& base) noexcept : base_(base) {}
    RunMaker(const RunMaker&) = delete;
    RunMaker& operator=(const RunMaker&) = delete;
    constexpr ~RunMaker() {
      FreeRun(std::to_address(first_.next), nullptr, Deleter{std::addressof(base_)});
    }

    template <class... Args>
    constexpr void Add(Args&&... args) {
      last_->next = base_.NewNode(std::forward<Args>(args)...);
      last_ = last_->next;
      ++count_;
    }
    // Hands the run over, which the maker no longer frees; no nodes, an
    // empty run, with no link of the maker's in it.
    constexpr Detached Release() noexcept {
      if (count_ == 0) {
        return {};
      }
      const Detached run{std::exchange(first_.next, nullptr), last_, count_};
      return run;
    }

   private:
    ChainBase& base_;
    Link first_;  // the link before the first node made
    LinkPtr last_ = PointerTo<LinkPtr>(first_);
    std::size_t count_ = 0;
  };

  // Makes a node from each element of [first, last), or `count` nodes, each
  // from `value...` (from nothing: value-initialised).
  template <class It, class Sentinel>
  constexpr Detached MakeNodes(It first, Sentinel last) {
    RunMaker maker(*this);
    for (; first != last; ++first) {
      maker.Add(*first);
    }
    return maker.Release();
  }
  template <class... Value>
  constexpr Detached MakeCopies(std::size_t count, const Value&... value) {
    RunMaker maker(*this);
    for (; count != 0; --count) {
      maker.Add(value...);
    }
    return maker.Release();
  }

  // Appends in a constructor, a node from each element of [first, last) or
  // `count` nodes from `value...`, where the destructor frees what a throw
  // leaves.
  template <class It, class Sentinel>
  constexpr void AppendAll(It first, Sentinel last) {
    Appender appender(head_);
    for (; first != last; ++first) {
      appender.Add(NewNode(*first));
    }
  }
  template <class... Value>
  constexpr void AppendCopies(std::size_t count, const Value&... value) {
    Appender appender(head_);
    for (; count != 0; --count) {
      appender.Add(NewNode(value...));
    }
  }

  // Links nodes one by one behind the last, keeping the last node and the
  // count itself, where the compiler can hold them in registers across the
  // allocations, and writing them to the head once, as it goes, however it
  // goes. Each node added has a null next, as a new node does.
  class Appender {
   public:
    constexpr explicit Appender(ChainHead<VoidPtr>& head) noexcept
        : head_(head), last_(head.LastOrBefore()), count_(head.size) {}
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;
    constexpr ~Appender() {
      head_.last = head_.AsLast(last_);
      head_.size = count_;
    }
    constexpr void Add(LinkPtr node) noexcept {
      last_->next = node;
      last_ = node;
      ++count_;
    }

   private:
    ChainHead<VoidPtr>& head_;
    LinkPtr last_;
    std::size_t count_;
  };

  // Handing the allocator on.

  // Whether this chain's allocator can free `other`'s nodes.
  [[nodiscard]] constexpr bool SharesAllocatorWith(const ChainBase& other) const noexcept {
    return kAlwaysEqual || nodeAlloc_ == other.nodeAlloc_;
  }

  // Before a copy assignment: takes `other`'s allocator where
  // propagate_on_container_copy_assignment says so, first freeing the nodes
  // that the new allocator could not free.
  constexpr void CopyAllocatorFrom(const ChainBase& other) {
    if constexpr (kPropagatesOnCopy) {
      if (!SharesAllocatorWith(other)) {
        EraseAll();
      }
      nodeAlloc_ = other.nodeAlloc_;
    }
  }

  // A move assignment that takes the nodes, with the allocator where
  // propagate_on_container_move_assignment says so: needs that trait, or
  // allocators that share their nodes.
  constexpr void TakeNodesAndAllocator(ChainBase& other) noexcept {
    EraseAll();
    if constexpr (kPropagatesOnMove) {
      nodeAlloc_ = std::move(other.nodeAlloc_);
    }
    Links::Take(head_, other.head_);
  }

  // Swaps the nodes, and the allocators where propagate_on_container_swap
  // says so.
  constexpr void SwapWith(ChainBase& other) noexcept {
    if constexpr (kPropagatesOnSwap) {
      using std::swap;
      swap(nodeAlloc_, other.nodeAlloc_);
    }
    Links::Swap(head_, other.head_);
  }

  ChainHead<VoidPtr> head_;
  LINKED_NO_UNIQUE_ADDRESS NodeAlloc nodeAlloc_;
};

}  // namespace detail
}  // namespace linked

#undef LINKED_NO_UNIQUE_ADDRESS

#endif  // LINKED_LIST_DETAIL_CHAIN_BASE_HPP_
