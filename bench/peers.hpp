// SPDX-License-Identifier: MIT
// What bench/chain_benchmark.cpp (time) and bench/instructions.cpp
// (callgrind's instruction counts) both measure: the Chain's peers, how each
// is filled, and the values they hold, so that the two kinds of figure come
// from the same containers holding the same elements in the same order.
//
// The peers: std::forward_list of the standard library the program is built
// with, and where Boost's headers are found (Debian: libboost-dev), Boost's
// container::slist and an intrusive::slist that keeps its last node and its
// size. Without Boost the programs build all the same, leave those two out
// and say so.
#ifndef LINKED_BENCH_PEERS_HPP
#define LINKED_BENCH_PEERS_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <string>
#include <vector>

#include "list/node.hpp"

// -DLINKED_BENCH_BOOST=0 leaves them out where they are found, to build
// what a machine without them builds.
#ifndef LINKED_BENCH_BOOST
#if __has_include(<boost/container/slist.hpp>) && __has_include(<boost/intrusive/slist.hpp>)
#define LINKED_BENCH_BOOST 1
#else
#define LINKED_BENCH_BOOST 0
#endif
#endif
#if LINKED_BENCH_BOOST
#include <boost/container/slist.hpp>
#include <boost/intrusive/slist.hpp>
#endif

namespace bench {

inline constexpr bool kWithBoost = LINKED_BENCH_BOOST != 0;
inline constexpr const char* kWithoutBoost =
    "built without Boost (Debian: libboost-dev): its container::slist and intrusive::slist are "
    "left out";

// The values of a container of `count` elements, in a scattered order: a
// multiplicative hash of each position. All differ, so that a pivot of a
// known rank splits them exactly.
template <class T>
std::vector<T> Values(std::int64_t count);
template <>
inline std::vector<std::int64_t> Values(std::int64_t count) {
  std::vector<std::int64_t> values;
  values.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    values.push_back((i * 2'654'435'761) % (4 * count));
  }
  return values;
}
template <>
inline std::vector<std::string> Values(std::int64_t count) {
  std::vector<std::string> values;
  values.reserve(static_cast<std::size_t>(count));
  for (const std::int64_t number : Values<std::int64_t>(count)) {
    std::string text = std::to_string(number);
    values.push_back(std::string(40 - text.size(), 'x') + text);  // never kept inside the string
  }
  return values;
}

// The value that half of `values` (rounded down) lie below: remove_if of
// those below it takes out that many, the same elements from every peer.
template <class T>
T Median(std::vector<T> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// A value that Values never gives.
template <class T>
T Absent();
template <>
inline std::int64_t Absent() {
  return -1;
}
template <>
inline std::string Absent() {
  return "absent";
}

#if LINKED_BENCH_BOOST
template <class T>
using BoostSlist = boost::container::slist<T>;

// A node of the intrusive list: the link, then the value, as in the other
// peers. normal_link: the default safe_link also clears the link of every
// node it unlinks, which no other peer pays for.
template <class T>
struct IntrusiveNode : boost::intrusive::slist_base_hook<
                           boost::intrusive::link_mode<boost::intrusive::normal_link>> {
  explicit IntrusiveNode(const T& from) : value(from) {}
  T value;

  friend bool operator==(const IntrusiveNode& left, const IntrusiveNode& right) {
    return left.value == right.value;
  }
  friend bool operator<(const IntrusiveNode& left, const IntrusiveNode& right) {
    return left.value < right.value;
  }
  // What std::find and remove_if's predicates compare a node with.
  friend bool operator==(const IntrusiveNode& node, const T& other) { return node.value == other; }
  friend bool operator<(const IntrusiveNode& node, const T& other) { return node.value < other; }
};

// boost::intrusive::slist as a user who wants a forward_list with O(1)
// append and size writes it: cache_last and constant_time_size, and each node
// made by one `new` and freed by one `delete`, which only the owner knows, so
// every member that makes or frees nodes is wrapped here. A copy assignment
// frees every node and makes them anew (clone_from); an intrusive list
// cannot assign into the nodes it has.
template <class T>
class IntrusiveSlist
    : public boost::intrusive::slist<IntrusiveNode<T>, boost::intrusive::cache_last<true>,
                                     boost::intrusive::constant_time_size<true>> {
  using Node = IntrusiveNode<T>;
  using Base = boost::intrusive::slist<Node, boost::intrusive::cache_last<true>,
                                       boost::intrusive::constant_time_size<true>>;
  struct Clone {
    Node* operator()(const Node& node) const { return new Node(node.value); }
  };
  struct Dispose {
    void operator()(Node* node) const { delete node; }
  };

 public:
  using value_type = T;

  IntrusiveSlist() = default;
  IntrusiveSlist(const IntrusiveSlist& other) : Base() {
    this->clone_from(other, Clone{}, Dispose{});
  }
  IntrusiveSlist(IntrusiveSlist&& other) noexcept : Base(std::move(other)) {}
  IntrusiveSlist& operator=(const IntrusiveSlist& other) {
    if (this != &other) {
      this->clone_from(other, Clone{}, Dispose{});
    }
    return *this;
  }
  // Boost's move assignment swaps, so this chain's nodes are freed first.
  IntrusiveSlist& operator=(IntrusiveSlist&& other) noexcept {
    this->clear_and_dispose(Dispose{});
    Base::operator=(std::move(other));
    return *this;
  }
  ~IntrusiveSlist() { this->clear_and_dispose(Dispose{}); }

  void push_front(const T& value) { Base::push_front(*new Node(value)); }
  void push_back(const T& value) { Base::push_back(*new Node(value)); }
  void pop_front() { this->pop_front_and_dispose(Dispose{}); }
  typename Base::iterator erase_after(typename Base::const_iterator at) {
    return this->erase_after_and_dispose(at, Dispose{});
  }
  template <class Pred>
  void remove_if(Pred pred) {
    this->remove_and_dispose_if(pred, Dispose{});
  }
};
#endif

// Appends without a walk: a Chain and the intrusive list by their own
// push_back, the others by insert_after on the iterator kept to their last
// element.
template <class T>
void AppendTo(linked::Chain<T>& chain, const T& value,
              typename linked::Chain<T>::iterator& /*last*/) {
  chain.push_back(value);
}
template <class T>
void AppendTo(std::forward_list<T>& list, const T& value,
              typename std::forward_list<T>::iterator& last) {
  last = list.insert_after(last, value);
}
#if LINKED_BENCH_BOOST
template <class T>
void AppendTo(BoostSlist<T>& list, const T& value, typename BoostSlist<T>::iterator& last) {
  last = list.insert_after(last, value);
}
template <class T>
void AppendTo(IntrusiveSlist<T>& list, const T& value,
              typename IntrusiveSlist<T>::iterator& /*last*/) {
  list.push_back(value);
}
#endif

// A container of `values`, in their order, built by appending.
template <class List>
List Make(const std::vector<typename List::value_type>& values) {
  List list;
  auto last = list.before_begin();
  for (const auto& value : values) {
    AppendTo(list, value, last);
  }
  return list;
}

}  // namespace bench

#endif  // LINKED_BENCH_PEERS_HPP
