// SPDX-License-Identifier: MIT
// What a program written for std::forward_list asks of a container beyond
// its members, each asked of a Chain: element types with an & of their own,
// std::erase and std::erase_if, a std::pmr alias, empty ranges, == and <=>
// for a T that has no == or no <, unqualified calls that find std's
// functions, and an allocator whose pointer is a class. Where the answer
// could differ from forward_list's, it is compared with forward_list's.
#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>
#if __has_include(<memory_resource>)
#include <memory_resource>
#endif

#include "chain_fixture.hpp"
#include "fancy_allocator.hpp"
#include "list/node.hpp"

// Element types whose & is not the address, in a namespace of their own so
// that argument-dependent lookup finds what they declare there.
namespace odd_address {

// Its & is deleted: only std::addressof can take its address.
struct NoAddress {
  int v;
  void operator&() const = delete;
  bool operator==(const NoAddress&) const = default;
  bool operator<(const NoAddress& other) const { return v < other.v; }
  friend std::ostream& operator<<(std::ostream& out, const NoAddress& value) {
    return out << 'n' << value.v;
  }
};

// A & for everything that names this namespace, found by argument-dependent
// lookup for the element itself, and for every class template of the list
// that has it as an argument: Chain<Greedy>, its base, its node.
struct Greedy {
  int v;
  bool operator==(const Greedy&) const = default;
  bool operator<(const Greedy& other) const { return v < other.v; }
  friend std::ostream& operator<<(std::ostream& out, const Greedy& value) {
    return out << 'g' << value.v;
  }
};
template <class T>
void operator&(const T&) = delete;

}  // namespace odd_address

namespace {

using linked::Chain;
using linked_test::ChainTest;

// Copies, moves, merges, reaches through -> and dumps a chain of `T`, every
// member that takes an address of an element or of a chain.
template <class T>
std::string Exercise() {
  Chain<T> chain{{3}, {1}};
  chain.push_front({2});
  Chain<T> copy;
  copy = chain;
  Chain<T> moved;
  moved = std::move(copy);
  Chain<T> other{{0}, {5}};
  moved.sort();
  moved.merge(other);
  moved.merge(moved);
  std::ostringstream text;
  for (auto it = moved.begin(); it != moved.end(); ++it) {
    text << it->v;
  }
  std::ostringstream dump;
  moved.GoToEndWithOutput(dump);
  const std::string lines = dump.str();
  return text.str() + " " + std::to_string(std::count(lines.begin(), lines.end(), '\n'));
}

TEST_F(ChainTest, TakesAddressesOfElementsWhoseAmpersandIsNotTheAddress) {
  EXPECT_EQ(Exercise<odd_address::NoAddress>(), "01235 5");
  EXPECT_EQ(Exercise<odd_address::Greedy>(), "01235 5");
  Chain<odd_address::Greedy> chain{{7}, {8}};
  std::ostringstream dump;
  chain.GoToEndWithOutput(dump);
  std::ostringstream expected;
  expected << "{g7 0x" << std::hex
           << reinterpret_cast<std::uintptr_t>(std::addressof(*std::next(chain.begin())))
           << "}\n{g8 <nil>}\n";
  EXPECT_EQ(dump.str(), expected.str()) << "the dump shows the next element's address";
}

// Generic code calls std::erase and std::erase_if through
// argument-dependent lookup, as C++20 offers them for a forward_list.
template <class List>
std::pair<std::size_t, std::vector<int>> EraseFrom(List list) {
  using std::erase;
  using std::erase_if;
  const auto erased = erase(list, 3) + erase_if(list, [](int value) { return value > 6; });
  return {static_cast<std::size_t>(erased), std::vector<int>(list.begin(), list.end())};
}

TEST_F(ChainTest, ErasesByValueAndByPredicateAsStdEraseDoes) {
  const std::initializer_list<int> values{3, 1, 7, 3, 4, 9, 3};
  EXPECT_EQ(EraseFrom(Chain<int>(values)), EraseFrom(std::forward_list<int>(values)));
  EXPECT_EQ(EraseFrom(Chain<int>(values)).first, 5U);
  Chain<long> longs{1, 2, 2};
  EXPECT_EQ(erase(longs, 2), 2U) << "a value of another type than T";
}

#if defined(__cpp_lib_memory_resource)
TEST_F(ChainTest, HasAStdPmrAlias) {
  static_assert(
      std::same_as<linked::pmr::Chain<int>, Chain<int, std::pmr::polymorphic_allocator<int>>>);
  std::pmr::monotonic_buffer_resource pool;
  linked::pmr::Chain<int> chain(&pool);
  chain.push_back(4);
  chain.push_front(12);
  EXPECT_EQ(chain.get_allocator().resource(), &pool);
  EXPECT_EQ(std::vector<int>(chain.begin(), chain.end()), (std::vector<int>{12, 4}));
}
#endif

// An empty range erases and moves nothing: (p, p) as well as (p, next(p)).
TEST_F(ChainTest, EmptyRangesChangeNothing) {
  Chain<int> chain{1, 2, 3};
  Chain<int> other{7, 8};
  for (const auto& at : {chain.cbefore_begin(), chain.cbegin(), std::next(chain.cbegin(), 2)}) {
    EXPECT_EQ(chain.erase_after(at, at), at);
    EXPECT_EQ(chain.erase_after(at, std::next(at)), std::next(at));
  }
  for (const auto& from : {other.cbefore_begin(), other.cbegin()}) {
    chain.splice_after(chain.cbegin(), other, from, from);
    chain.splice_after(chain.cbegin(), other, from, std::next(from));
  }
  EXPECT_EQ(std::vector<int>(chain.begin(), chain.end()), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(std::vector<int>(other.begin(), other.end()), (std::vector<int>{7, 8}));
  EXPECT_EQ(chain.size() + other.size(), 5U);
  EXPECT_EQ(*chain.GoToEnd(), 3);
}

// A tree whose children are a Chain of itself: its own == is defaulted, and
// compares them.
struct Tree {
  int v;
  Chain<Tree> kids;
  bool operator==(const Tree&) const = default;
};

// Ordered by < alone, with no ==; and neither ordered nor compared.
struct OnlyLess {
  int v;
  bool operator<(const OnlyLess& other) const { return v < other.v; }
};
struct Opaque {
  int v;
};

// What concepts see of a container of T: == and the four orderings, which a
// C++20 forward_list declares for every T that could have them: == for
// every T, and the orderings where T has <=> or <.
template <template <class...> class List, class T>
constexpr int kComparisons = (std::equality_comparable<List<T>> ? 1 : 0) +
                             (std::totally_ordered<List<T>> ? 2 : 0) +
                             (std::three_way_comparable<List<T>, std::weak_ordering> ? 4 : 0);

TEST_F(ChainTest, DeclaresComparisonsForEveryTAsForwardListDoes) {
  static_assert(kComparisons<Chain, OnlyLess> == 7 && kComparisons<Chain, Opaque> == 1 &&
                kComparisons<Chain, int> == 7);
  // libc++ 14 still has C++17's comparisons of containers, declared for
  // every T.
#if defined(__cpp_lib_three_way_comparison)
  static_assert(kComparisons<Chain, OnlyLess> == kComparisons<std::forward_list, OnlyLess>);
  static_assert(kComparisons<Chain, Opaque> == kComparisons<std::forward_list, Opaque>);
  static_assert(kComparisons<Chain, int> == kComparisons<std::forward_list, int>);
#endif

  Tree tree{1, {{2, {}}, {3, {{4, {}}}}}};
  const Tree copy = tree;
  EXPECT_EQ(tree, copy);
  tree.kids.front().kids.push_back({5, {}});
  EXPECT_NE(tree, copy);

  const Chain<OnlyLess> smaller{{1}, {2}};
  const Chain<OnlyLess> larger{{1}, {3}};
  EXPECT_TRUE(smaller < larger && larger >= smaller);
}

// Unqualified calls of std's iterator functions and algorithms find them,
// as for a forward_list's iterators, which std declares.
template <class List>
std::pair<std::ptrdiff_t, int> CallUnqualified(const List& list) {
  const auto second = next(list.begin());
  return {distance(list.begin(), list.end()), *find(second, list.end(), 3)};
}

TEST_F(ChainTest, UnqualifiedIteratorCallsFindStdsAsForForwardList) {
  EXPECT_EQ(CallUnqualified(Chain<int>{1, 2, 3, 4}),
            CallUnqualified(std::forward_list<int>{1, 2, 3, 4}));
}

// A chain whose allocator's pointer is a class holds its links as that
// class: it compiles against FancyPointer, which no raw address converts
// to, and works as a chain from std::allocator does.
TEST_F(ChainTest, HoldsItsLinksAsTheAllocatorsPointer) {
  using FancyChain = Chain<int, FancyAllocator<int>>;
  static_assert(std::same_as<decltype(std::declval<FancyChain>().get_allocator().allocate(1)),
                             FancyPointer<int>>);
  FancyChain chain{5, 3, 9};
  chain.push_back(1);
  chain.push_front(7);
  chain.insert_after(chain.begin(), {2, 8});
  chain.erase_after(chain.begin());
  chain.sort();
  FancyChain other{4, 6};
  chain.merge(other);
  FancyChain copy = chain;
  copy.reverse();
  copy.splice_after(copy.before_begin(), chain, chain.before_begin());
  chain.remove_if([](int value) { return value % 3 == 0; });
  copy.unique();
  FancyChain moved = std::move(copy);
  moved.swap(copy);
  EXPECT_EQ(std::vector<int>(chain.begin(), chain.end()), (std::vector<int>{4, 5, 7, 8}));
  EXPECT_EQ(std::vector<int>(copy.begin(), copy.end()),
            (std::vector<int>{1, 9, 8, 7, 6, 5, 4, 3, 1}));
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(*copy.GoToEnd(), 1);
  EXPECT_EQ(copy.Index(6), 4);
}

}  // namespace
