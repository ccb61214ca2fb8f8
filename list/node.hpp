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
// - `next` is a plain link that owns nothing, so copying a Node copies `val`
//   and the link only: the copy shares the head's successors. The read-only
//   operations (Index, GoToEndWithOutput) give the same answers on a copy.
// - Nothing is locked. No operation may run while another one changes the
//   same chain.
#ifndef LINKED_LIST_NODE_HPP_
#define LINKED_LIST_NODE_HPP_

#include <concepts>
#include <cstdint>
#include <utility>

#include "list/text_form.hpp"

namespace linked {

// One link of a chain, generic over an element type with equality (Index
// compares elements with ==). An aggregate: `Node<int>{12}` is a one-node
// chain. Copies are shallow on purpose, see the rules above.
template <std::equality_comparable T>
struct Node {
  T val;
  Node* next = nullptr;

  // Returns the last node of the chain; the node itself on a chain of one.
  // Walks the whole chain.
  [[nodiscard]] Node& GoToEnd() noexcept {
    Node* currPos = this;
    while (currPos->next != nullptr) {
      currPos = currPos->next;
    }
    return *currPos;
  }

  // Appends a new node holding `newVal` behind the last node. Walks the whole
  // chain on every call (there is no cached tail), then allocates once. If
  // creating the node throws, the chain is unchanged.
  void Add(T newVal) { GoToEnd().next = new Node{std::move(newVal), nullptr}; }

  // Returns the node at position `len` - 1 counted from this one (position
  // 0), or the last node if the chain is shorter. Any `len` below 1 makes no
  // move and returns this node. Walks at most `len` - 1 links.
  [[nodiscard]] Node& GoToPosition(std::int64_t len) noexcept {
    Node* currPos = this;
    // Counting the moves from 1 keeps `len` - 1 from overflowing at INT64_MIN.
    for (std::int64_t moves = 1; moves < len && currPos->next != nullptr; ++moves) {
      currPos = currPos->next;
    }
    return *currPos;
  }

  // Links a new node holding `newVal` in at position `index`, moving the old
  // node there and all behind it up by one; appends it when the chain holds
  // fewer than `index` nodes. An `index` below 1 counts as 1: the new node
  // always goes behind an existing one, so this node keeps position 0. Walks
  // like GoToPosition(index), then allocates once. If creating the node
  // throws, the chain is unchanged.
  void Insert(T newVal, std::int64_t index) {
    Node& currPos = GoToPosition(index);
    Node* const nextNode = currPos.next;
    currPos.next = new Node{std::move(newVal), nextNode};
  }

  // Returns the position of the first node, counted from this one, whose
  // `val` equals `cmpVal`, or -1 when none does. Compares this node first;
  // walks the whole chain when the value is absent.
  [[nodiscard]] std::int64_t Index(const T& cmpVal) const
      noexcept(noexcept(std::declval<const T&>() == std::declval<const T&>())) {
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
  // (list/text_form.hpp). Each line goes out through WriteLine, in a write
  // call of its own; failed writes are ignored. Walks the whole chain.
  void GoToEndWithOutput() const requires Printable<T> {
    detail::NodeLineWriter<T> writer{};
    for (const Node* currPos = this; currPos != nullptr; currPos = currPos->next) {
      writer.Write(currPos->val, currPos->next);
    }
  }
};

// Frees every node behind a head when it goes out of scope, and leaves the
// head a chain of one. Declare it right after the head so that it lives
// exactly as long: no node is freed while the head can still reach it.
// Nodes linked behind a copy of the head that the head cannot reach (Add on
// a copy of a one-node chain, say) are not its to free. Costs nothing per
// node until it runs; then it walks the chain once.
template <std::equality_comparable T>
class ChainOwner {
 public:
  explicit ChainOwner(Node<T>& head) noexcept : head_(&head) {}
  ChainOwner(const ChainOwner&) = delete;
  ChainOwner& operator=(const ChainOwner&) = delete;

  ~ChainOwner() {
    Node<T>* currPos = head_->next;
    head_->next = nullptr;
    while (currPos != nullptr) {
      Node<T>* const done = currPos;
      currPos = currPos->next;
      delete done;
    }
  }

 private:
  Node<T>* head_;
};

}  // namespace linked

#endif  // LINKED_LIST_NODE_HPP_
