// SPDX-License-Identifier: MIT
// linked::Chain: one value that holds a head and owns every node behind it.
// Included at the end of list/node.hpp; include that.
//
// Which owner when: a Chain for a chain that moves, is returned from a
// function, or is stored in a member or a container, or that is copied; a
// ChainOwner beside a head that stays in one scope. A Chain<T, Alloc> frees
// every node through its allocator, so add to it through the Chain: a node
// from head().Add(v) comes from new and would be freed the wrong way.
#ifndef LINKED_LIST_CHAIN_HPP_
#define LINKED_LIST_CHAIN_HPP_

#include "list/detail/require_cxx20.hpp"

#include <concepts>
#include <cstdint>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>

#include "list/chain_owner.hpp"
#include "list/node.hpp"
#include "list/node_allocation.hpp"

namespace linked {
namespace detail {

// What a Chain<T, Alloc> keeps to make its nodes, and how it hands that on
// when the chain is copied or assigned: Alloc rebound to NodeT, through
// std::allocator_traits, as the standard containers do.
template <class NodeT, class Alloc>
struct ChainAllocation {
  using type = NodeAllocator<NodeT, Alloc>;
  using Traits = std::allocator_traits<type>;
  static constexpr bool kCopyAssignmentPropagates =
      Traits::propagate_on_container_copy_assignment::value;
  static constexpr bool kMoveAssignmentPropagates =
      Traits::propagate_on_container_move_assignment::value;
  static constexpr bool kAlwaysEqual = Traits::is_always_equal::value;

  static constexpr type ForCopy(const type& alloc) {
    return Traits::select_on_container_copy_construction(alloc);
  }
};

// Nodes from new and delete: nothing to keep, and any chain may free any
// other's nodes, as with std::allocator.
template <class NodeT>
struct ChainAllocation<NodeT, void> {
  struct type {};
  static constexpr bool kCopyAssignmentPropagates = false;
  static constexpr bool kMoveAssignmentPropagates = true;
  static constexpr bool kAlwaysEqual = true;

  static constexpr type ForCopy(type /*alloc*/) noexcept { return {}; }
};

}  // namespace detail

// A chain as a value: the head held by value (never allocated) and every node
// behind it owned, so that it can be returned, stored, copied and moved. The
// nodes come from new and go back to delete, or, for Chain<T, Alloc>, come
// from a copy of the allocator rebound to Node and go back to it. Every Node
// operation runs on head(); Add and Insert here take the node from the
// chain's own allocator. Copies are deep, moves take the nodes. Everything
// is constexpr, with std::allocator too.
template <std::equality_comparable T, class Alloc = void>
class Chain {
  static_assert(std::is_void_v<Alloc> || Allocator<Alloc>,
                "Chain<T, Alloc> needs an allocator as Alloc, or no Alloc for new and delete");

  using Allocation = detail::ChainAllocation<Node<T>, Alloc>;
  using NodeAlloc = typename Allocation::type;
  // The allocator a constructor takes: Alloc, and for a plain chain a
  // stand-in that no constructor takes, since no parameter can be void.
  using AllocatorArg = std::conditional_t<std::is_void_v<Alloc>, NodeAlloc, Alloc>;
  static constexpr bool kNothrowMoveAssignment =
      (Allocation::kMoveAssignmentPropagates || Allocation::kAlwaysEqual) &&
      std::is_nothrow_move_assignable_v<T>;

 public:
  using iterator = typename Node<T>::iterator;
  using const_iterator = typename Node<T>::const_iterator;

  // Makes a chain of one holding `headVal`; allocates nothing. Add and Insert
  // take each further node from new, or, given `alloc`, from a copy of it
  // rebound to Node.
  constexpr explicit Chain(T headVal) requires std::is_void_v<Alloc> : head_{std::move(headVal)} {}
  constexpr Chain(T headVal, const AllocatorArg& alloc) requires(!std::is_void_v<Alloc>)
      : head_{std::move(headVal)}, nodeAlloc_(alloc) {}

  // Copies every value, in order, into new nodes from the allocator that
  // select_on_container_copy_construction gives; the copy shares no node
  // with `other`. Walks `other` once, allocating once per node behind its
  // head. If an allocation or a copy throws, frees what it made.
  constexpr Chain(const Chain& other) requires std::copy_constructible<T>
      : Chain(other, Allocation::ForCopy(other.nodeAlloc_)) {}

  // Takes `other`'s nodes and allocator, allocating nothing and walking no
  // link, and leaves `other` a chain of one: its head, with a moved-from
  // value. Pointers to the nodes behind the head stay valid.
  constexpr Chain(Chain&& other) noexcept(std::is_nothrow_move_constructible_v<T>)
      : head_{std::move(other.head_.val), std::exchange(other.head_.next, nullptr)},
        // A moved-from allocator still equals the new one, so `other` can
        // free the nodes it is given later.
        nodeAlloc_(std::move(other.nodeAlloc_)) {}

  // Makes this chain a copy of `other`, as the copy constructor does, but
  // from `other`'s allocator only where propagate_on_container_copy_assignment
  // says so, else from this chain's own; then frees the old nodes. The copy is
  // made whole first, so if an allocation or a copy throws this chain is as it
  // was; only then does T's move assignment move the new head value in. Walks
  // each chain once. Self-assignment changes nothing.
  constexpr Chain& operator=(
      const Chain& other) requires std::copy_constructible<T> && std::is_move_assignable_v<T> {
    if (this != &other) {
      Chain copy(other, Allocation::kCopyAssignmentPropagates ? other.nodeAlloc_ : nodeAlloc_);
      TakeOver<Allocation::kCopyAssignmentPropagates>(copy);
    }
    return *this;
  }

  // Frees this chain's nodes and takes `other`'s, leaving `other` a chain of
  // one, as the move constructor does; the allocator goes along where
  // propagate_on_container_move_assignment says so. Where it does not and the
  // allocators are unequal, this chain cannot free `other`'s nodes, so each
  // value is moved into a new node from this chain's allocator and `other`'s
  // are freed; if that throws, this chain is as it was. Walks this chain
  // once, and `other` too in that case. noexcept where the standard
  // containers' move assignment is and T's is; where it is not, the move
  // may have to allocate. Self-assignment changes nothing.
  // NOLINTBEGIN(performance-noexcept-move-constructor)
  constexpr Chain& operator=(Chain&& other) noexcept(
      kNothrowMoveAssignment) requires std::is_move_assignable_v<T> {
    // NOLINTEND(performance-noexcept-move-constructor)
    if (this == &other) {
      return *this;
    }
    if constexpr (Allocation::kMoveAssignmentPropagates || Allocation::kAlwaysEqual) {
      TakeOver<Allocation::kMoveAssignmentPropagates>(other);
    } else if (nodeAlloc_ == other.nodeAlloc_) {
      TakeOver<false>(other);
    } else {
      Chain moved(std::move(other), nodeAlloc_);
      TakeOver<false>(moved);
    }
    return *this;
  }

  // Frees every node behind the head, walking the chain once in a loop, so
  // that a chain of any length is freed on a small stack.
  constexpr ~Chain() { FreeNodes(); }

  // Returns the head, through which every Node operation reaches the whole
  // chain: head().Index(v), head().GoToEndWithOutput(), ... Add and Insert
  // through the Chain instead (see the top of this file).
  [[nodiscard]] constexpr Node<T>& head() noexcept { return head_; }
  [[nodiscard]] constexpr const Node<T>& head() const noexcept { return head_; }

  // Returns the range of values from the head to the last node, as the
  // head's begin() and end() do. Costs nothing until walked.
  constexpr iterator begin() noexcept { return head_.begin(); }
  constexpr const_iterator begin() const noexcept { return head_.begin(); }
  constexpr iterator end() noexcept { return head_.end(); }
  constexpr const_iterator end() const noexcept { return head_.end(); }

  // Appends and links in as Node's Add and Insert do, with the same walks,
  // taking the new node from this chain's allocator; the chain is unchanged
  // if creating the node throws.
  constexpr void Add(T newVal) {
    if constexpr (std::is_void_v<Alloc>) {
      head_.Add(std::move(newVal));
    } else {
      head_.Add(std::move(newVal), nodeAlloc_);
    }
  }
  constexpr void Insert(T newVal, std::int64_t index) {
    if constexpr (std::is_void_v<Alloc>) {
      head_.Insert(std::move(newVal), index);
    } else {
      head_.Insert(std::move(newVal), index, nodeAlloc_);
    }
  }

 private:
  struct FromParts {};

  // The constructor the copying ones below delegate to: once it returns the
  // chain is whole, so its destructor frees a half-made copy if a later
  // allocation or copy throws.
  template <class Value>
  constexpr Chain(FromParts /*tag*/, Value&& headVal, const NodeAlloc& alloc)
      : head_{std::forward<Value>(headVal)}, nodeAlloc_(alloc) {}

  // Makes a chain with nodes from `alloc` holding a copy of each of
  // `other`'s values, or each value moved out of `other`, whose nodes are
  // then freed.
  constexpr Chain(const Chain& other, const NodeAlloc& alloc)
      : Chain(FromParts{}, other.head_.val, alloc) {
    AppendBehindHead(std::next(other.begin()), other.end());
  }
  constexpr Chain(Chain&& other, const NodeAlloc& alloc)
      : Chain(FromParts{}, std::move(other.head_.val), alloc) {
    AppendBehindHead(std::make_move_iterator(std::next(other.begin())),
                     std::make_move_iterator(other.end()));
    other.FreeNodes();
  }

  // Links behind the head of a chain of one a new node for each value of
  // [first, last), in order, walking no link.
  template <class Iterator>
  constexpr void AppendBehindHead(Iterator first, Iterator last) {
    for (Node<T>* tail = &head_; first != last; ++first) {
      tail->next = NewNode(*first);
      tail = tail->next;
    }
  }

  // Creates a node holding `newVal` and no successor, the way Add does.
  template <class Value>
  constexpr Node<T>* NewNode(Value&& newVal) {
    if constexpr (std::is_void_v<Alloc>) {
      return new Node<T>{std::forward<Value>(newVal), nullptr};
    } else {
      return detail::NewNode<Node<T>>(nodeAlloc_, std::forward<Value>(newVal), nullptr);
    }
  }

  // Frees every node behind the head the way NewNode made it, leaving a
  // chain of one.
  constexpr void FreeNodes() noexcept {
    if constexpr (std::is_void_v<Alloc>) {
      detail::FreeBehind(head_, [](Node<T>* done) { delete done; });
    } else {
      detail::FreeBehind(head_, [this](Node<T>* done) { detail::DeleteNode(nodeAlloc_, done); });
    }
  }

  // Moves `from`'s head value in, frees this chain's nodes and takes
  // `from`'s, leaving `from` a chain of one; takes `from`'s allocator as well
  // when `kWithAllocator`, else `from`'s allocator must equal this one. If
  // moving the value throws, nothing else has changed.
  template <bool kWithAllocator>
  constexpr void TakeOver(Chain& from) noexcept(std::is_nothrow_move_assignable_v<T>) {
    head_.val = std::move(from.head_.val);
    FreeNodes();
    if constexpr (kWithAllocator) {
      nodeAlloc_ = std::move(from.nodeAlloc_);
    }
    head_.next = std::exchange(from.head_.next, nullptr);
  }

  Node<T> head_;
  [[no_unique_address]] NodeAlloc nodeAlloc_;
};

template <std::equality_comparable T>
Chain(T) -> Chain<T>;

template <std::equality_comparable T, Allocator Alloc>
Chain(T, Alloc) -> Chain<T, Alloc>;

}  // namespace linked

#endif  // LINKED_LIST_CHAIN_HPP_
