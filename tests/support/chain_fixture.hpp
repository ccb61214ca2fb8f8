// SPDX-License-Identifier: MIT
// What the Chain's suites share: element types that count their lives,
// copies and moves and fail on request, a fixture that checks that every
// test ends with no element alive, so that a node leaked or freed twice
// fails it, and the views of a chain the tests compare: its ids, its
// element addresses, and the node count its allocators should hold.
#ifndef LINKED_TESTS_CHAIN_FIXTURE_HPP_
#define LINKED_TESTS_CHAIN_FIXTURE_HPP_

#include <gtest/gtest.h>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "counting_allocator.hpp"

// GCC 12 at -O2 reports a null dereference in front() after a loop over the
// elements, and in libstdc++'s own forward_list::sort: in std::forward_list
// as in Chain, on paths it cannot rule out but that never run. For the
// Chain's suites, which include this.
#pragma GCC diagnostic ignored "-Wnull-dereference"

namespace linked_test {

// Counts `left` down by one where it is above 0, and throws `what` where it
// has reached 0 (where exceptions exist): the copies or moves still allowed
// before one fails, -1 for any number.
inline void SpendOne(int& left, [[maybe_unused]] const char* what) {
  if (left == 0) {
#if __cpp_exceptions
    throw std::runtime_error(what);
#endif
  }
  if (left > 0) {
    --left;
  }
}

// Counts live instances, and the copies and moves made. A copy throws once
// `copiesLeft` more copies have been made (negative: never), and so does a
// move once `movesLeft` more moves have; a throwing move is only allowed
// for the element type that says so.
struct Counted {
  static inline int live = 0;
  static inline int copies = 0;
  static inline int moves = 0;
  static inline int copiesLeft = -1;

  std::int64_t id;
  // Implicit, so that a chain of them reads as a chain of numbers.
  Counted(std::int64_t value) : id(value) { ++live; }  // NOLINT(google-explicit-constructor)
  Counted(const Counted& other) : id(other.id) {
    SpendOne(copiesLeft, "copy failed");
    ++live;
    ++copies;
  }
  Counted(Counted&& other) noexcept : id(std::exchange(other.id, -1)) {
    ++live;
    ++moves;
  }
  Counted& operator=(const Counted& other) {
    id = other.id;
    ++copies;
    return *this;
  }
  Counted& operator=(Counted&& other) noexcept {
    id = std::exchange(other.id, -1);
    ++moves;
    return *this;
  }
  ~Counted() { --live; }
  friend bool operator==(const Counted&, const Counted&) = default;
  // Sorted only by the tests that throw, which builds without exceptions leave out.
  [[maybe_unused]] friend bool operator<(const Counted& left, const Counted& right) {
    return left.id < right.id;
  }
};

// Moves and never copies; its moves throw once `movesLeft` more have been
// made, as a move that must allocate may.
struct FragileMove {
  static inline int movesLeft = -1;
  Counted counted;
  explicit FragileMove(std::int64_t id) : counted(id) {}
  // NOLINTNEXTLINE(performance-noexcept-move-constructor): it throws on purpose
  FragileMove(FragileMove&& other) : counted(Tick(other)) {}
  // NOLINTNEXTLINE(performance-noexcept-move-constructor): it throws on purpose
  FragileMove& operator=(FragileMove&& other) {
    counted = Tick(other);
    return *this;
  }
  ~FragileMove() = default;

 private:
  static Counted&& Tick(FragileMove& other) {
    SpendOne(movesLeft, "move failed");
    return std::move(other.counted);
  }
};

class ChainTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Counted::live, 0);
    Counted::copies = Counted::moves = 0;
  }
  void TearDown() override {
    Counted::copiesLeft = FragileMove::movesLeft = -1;
    EXPECT_EQ(Counted::live, 0) << "elements leaked, or destroyed twice";
    Counted::live = 0;
  }
};
using ChainValueTest = ChainTest;
using ChainAllocatorTest = ChainTest;
using ChainFailureTest = ChainTest;
using ChainOperationTest = ChainTest;

using Alloc = CountingAllocator<Counted>;

template <class Range>
std::vector<std::int64_t> IdsOf(const Range& range) {
  std::vector<std::int64_t> ids;
  for (const auto& elem : range) {
    if constexpr (std::same_as<std::remove_cvref_t<decltype(elem)>, FragileMove>) {
      ids.push_back(elem.counted.id);
    } else {
      ids.push_back(elem.id);
    }
  }
  return ids;
}

// The address of every element, in order: what stays put while a chain is
// moved, spliced or sorted.
template <class Range>
std::vector<const void*> AddressesOf(const Range& range) {
  std::vector<const void*> addresses;
  for (const auto& elem : range) {
    addresses.push_back(&elem);
  }
  return addresses;
}

// What a ledger's `live` is when `chains` hold every node taken from it:
// as many nodes as elements.
template <class... Chains>
std::size_t Holding(const Chains&... chains) {
  return (chains.size() + ...);
}

}  // namespace linked_test

#endif  // LINKED_TESTS_CHAIN_FIXTURE_HPP_
