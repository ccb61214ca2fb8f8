// SPDX-License-Identifier: MIT
// A generic singly linked list, header-only, standard library only.
//
// Rules of use:
// - A chain is one Node value, its head, plus every node reached from it
//   through `next`. There is no list object, length, tail or back link: every
//   operation walks forward from the node it is called on.
// - The caller owns the head as an ordinary value. Add and Insert create every
//   further node, one heap allocation each, and nothing in Node ever frees or
//   unlinks one. Declare a ChainOwner beside the head to free them all when
//   the head goes out of scope.
// - Add and Insert given an allocator take the node from it instead, and only
//   an owner built with an equal allocator gives it back. An owner frees
//   every node behind its head one way, so a chain holds either plain nodes
//   only or nodes from equal allocators only: a node of the other kind in it
//   is freed the wrong way, which is undefined behaviour.
// - A chain that is returned, stored in a member or a container, moved or
//   copied is a Chain instead: a container with std::forward_list's members
//   that makes, owns and frees every node itself (list/chain.hpp).
// - `next` is a plain link that owns nothing, so copying a Node copies `val`
//   and the link only: the copy shares the head's successors. The read-only
//   operations (Index, GoToEndWithOutput) give the same answers on a copy.
// - A chain is finite and has no cycle: every walk ends at the node whose
//   `next` is null. Add and Insert keep it so; a link set by hand must too.
// - Nothing is locked. No operation may run while another one changes the
//   same chain.
#ifndef LINKED_LIST_NODE_HPP_
#define LINKED_LIST_NODE_HPP_

#include "list/detail/require_cxx20.hpp"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <type_traits>
#include <utility>

#include "list/detail/gdb_printers.hpp"
#include "list/detail/node_lines.hpp"
#include "list/detail/standard_parts.hpp"
#include "list/node_allocation.hpp"
#include "list/printable.hpp"

namespace linked {

// One link of a chain, generic over an element type with equality (Index
// compares elements with ==). An aggregate: `Node<int>{12}` is a one-node
// chain. Copies are shallow on purpose, see the rules above. A node is also a
// forward range over the values from itself to the last node, and every
// operation but the dump is constexpr, so a chain can be built, walked and
// freed (by a ChainOwner) during constant evaluation.
template <std::equality_comparable T>
// Add and Insert with an allocator move a new node into its storage, which
// may throw when T's move may; they leave the chain unchanged if it does.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct Node {
  T val;
  Node* next = nullptr;

  // Walks the values of a chain forward; `Value` is T, or const T for a walk
  // through a const Node. No operation moves or frees a node, so Add and
  // Insert leave every iterator valid; the end of a ChainOwner invalidates
  // those past the head.
  template <class Value>
  class ValueIterator {
    using NodePtr = std::conditional_t<std::is_const_v<Value>, const Node*, Node*>;

   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::remove_cv_t<Value>;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;

    // The end of every chain.
    ValueIterator() = default;
    // Starts at `node`'s value; a null `node` is the end.
    constexpr explicit ValueIterator(NodePtr node) noexcept : currPos_(node) {}

    // Lets a walk that may write be compared with, or passed as, a read-only one.
    constexpr operator ValueIterator<const T>() const noexcept requires(!std::is_const_v<Value>) {
      return ValueIterator<const T>(currPos_);
    }

    constexpr reference operator*() const noexcept { return currPos_->val; }
    constexpr pointer operator->() const noexcept { return std::addressof(currPos_->val); }

    constexpr ValueIterator& operator++() noexcept {
      currPos_ = currPos_->next;
      return *this;
    }
    constexpr ValueIterator operator++(int) noexcept {
      const ValueIterator before = *this;
      currPos_ = currPos_->next;
      return before;
    }

    friend constexpr bool operator==(const ValueIterator&, const ValueIterator&) = default;

   private:
    NodePtr currPos_ = nullptr;
  };
  using iterator = ValueIterator<T>;
  using const_iterator = ValueIterator<const T>;

  // Returns the range of values from this node to the last. Costs nothing:
  // the walk happens as the iterator advances, and end() is a null link.
  constexpr iterator begin() noexcept { return iterator(this); }
  constexpr const_iterator begin() const noexcept { return const_iterator(this); }
  constexpr iterator end() noexcept { return iterator(); }
  constexpr const_iterator end() const noexcept { return const_iterator(); }

  // Returns the last node of the chain; the node itself on a chain of one.
  // Walks the whole chain.
  [[nodiscard]] constexpr Node& GoToEnd() noexcept { return EndOf(*this); }
  [[nodiscard]] constexpr const Node& GoToEnd() const noexcept { return EndOf(*this); }

  // Appends a new node holding `newVal` behind the last node. Walks the whole
  // chain on every call (there is no cached tail), then allocates once. If
  // creating the node throws, the chain is unchanged.
  constexpr void Add(T newVal) { GoToEnd().next = new Node{std::move(newVal), nullptr}; }

  // Returns the node at position `len` - 1 counted from this one (position
  // 0), or the last node if the chain is shorter. Any `len` below 1 makes no
  // move and returns this node. Walks at most `len` - 1 links.
  [[nodiscard]] constexpr Node& GoToPosition(std::int64_t len) noexcept {
    return PositionOf(*this, len);
  }
  [[nodiscard]] constexpr const Node& GoToPosition(std::int64_t len) const noexcept {
    return PositionOf(*this, len);
  }

  // Links a new node holding `newVal` in at position `index`, moving the old
  // node there and all behind it up by one; appends it when the chain holds
  // fewer than `index` nodes. An `index` below 1 counts as 1: the new node
  // always goes behind an existing one, so this node keeps position 0. Walks
  // like GoToPosition(index), then allocates once. If creating the node
  // throws, the chain is unchanged.
  constexpr void Insert(T newVal, std::int64_t index) {
    Node& currPos = GoToPosition(index);
    Node* const nextNode = currPos.next;
    currPos.next = new Node{std::move(newVal), nextNode};
  }

  // Appends and links in as Add and Insert above, taking the new node from a
  // copy of `alloc` rebound to Node instead of from `new`: the same walks,
  // and the chain and the allocator unchanged if allocating or constructing
  // the node throws. Free the chain with a ChainOwner built with an equal
  // allocator (see the rules above).
  template <Allocator Alloc>
  constexpr void Add(T newVal, const Alloc& alloc) {
    GoToEnd().next = detail::NewNode<Node>(alloc, std::move(newVal), nullptr);
  }
  template <Allocator Alloc>
  constexpr void Insert(T newVal, std::int64_t index, const Alloc& alloc) {
    Node& currPos = GoToPosition(index);
    currPos.next = detail::NewNode<Node>(alloc, std::move(newVal), currPos.next);
  }

  // Returns the position of the first node, counted from this one, whose
  // `val` equals `cmpVal`, or -1 when none does. Compares this node first;
  // walks the whole chain when the value is absent.
  [[nodiscard]] constexpr std::int64_t Index(const T& cmpVal) const
      noexcept(noexcept(static_cast<bool>(std::declval<const T&>() == std::declval<const T&>()))) {
    std::int64_t index = 0;
    for (const Node* currPos = this; currPos != nullptr; currPos = currPos->next) {
      if (currPos->val == cmpVal) {
        return index;
      }
      ++index;
    }
    return -1;
  }

  // Writes this node and every one behind it to standard output, one line per
  // node: "{", the value, " ", the successor's address as "0x" and lowercase
  // hexadecimal or "<nil>" on the last node, "}". Values print as
  // std::format("{}") prints them, or through their operator<<
  // (list/printable.hpp). Each line goes out as WriteLine writes one, in a write
  // call of its own; failed writes are ignored. Walks the whole chain. For a
  // T that is not Printable, a static_assert says what it lacks.
  void GoToEndWithOutput() const {
    if constexpr (detail::HasTextForm<T>()) {
      detail::WriteLines<T>(this, detail::StdoutSink{});
    }
  }

  // Writes the same lines to `out`, composed as above and each handed whole
  // to out.write, so that the stream's format state (base, width, fill,
  // locale) changes no line and is left as it was. Writes nothing to a stream
  // that is not good(), stops at the first line the stream does not take, and
  // leaves its failure state to the caller, as any operator<< does; throws
  // only where out.exceptions() asks for it, or where a value's operator<<
  // throws. Walks the whole chain. For bulk output: the stream's buffer
  // gathers many lines into each write call. Needs <ostream> where it is
  // called, as does the dump above for a T that prints through operator<<;
  // a static_assert says so where it is missing.
  void GoToEndWithOutput(std::ostream& out) const {
    if constexpr (detail::HasTextForm<T>()) {
      detail::WriteLinesTo<T>(out, this);
    }
  }

 private:
  // The walks behind GoToEnd and GoToPosition, once for a Node and a const
  // Node alike: `Elem` is either.
  template <class Elem>
  static constexpr Elem& EndOf(Elem& elem) noexcept {
    Elem* currPos = &elem;
    while (currPos->next != nullptr) {
      currPos = currPos->next;
    }
    return *currPos;
  }

  template <class Elem>
  static constexpr Elem& PositionOf(Elem& elem, std::int64_t len) noexcept {
    Elem* currPos = &elem;
    // Counting the moves from 1 keeps `len` - 1 from overflowing at INT64_MIN.
    for (std::int64_t moves = 1; moves < len && currPos->next != nullptr; ++moves) {
      currPos = currPos->next;
    }
    return *currPos;
  }
};

}  // namespace linked

// The owners come after Node, which they free.
#include "list/chain.hpp"
#include "list/chain_owner.hpp"

#endif  // LINKED_LIST_NODE_HPP_
