// SPDX-License-Identifier: MIT
// linked::Chain as a container: a program written for std::forward_list
// that runs unchanged on it, a value returned, stored, moved and copied, its
// allocator used for every node and every value, what a throwing copy, move
// or comparison leaves, the list's own operations on it, its dump, and its
// types, noexcept and constexpr, pinned at compile time. Step-by-step
// agreement with forward_list is chain_model_test.cpp's. Every test ends
// with no element alive, so that a node leaked or freed twice fails it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <numeric>
#include <ranges>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>
#if __has_include(<memory_resource>)
#include <memory_resource>
#endif

#include "captured_stdout.hpp"
#include "counting_allocator.hpp"
#include "list/node.hpp"

// GCC 12 at -O2 reports a null dereference in front() after a loop over the
// elements, and in libstdc++'s own forward_list::sort: in std::forward_list
// as in Chain, on paths it cannot rule out but that never run.
#pragma GCC diagnostic ignored "-Wnull-dereference"

namespace {

using linked::Chain;

// Counts `left` down by one where it is above 0, and throws `what` where it
// has reached 0 (where exceptions exist): the copies or moves still allowed
// before one fails, -1 for any number.
void SpendOne(int& left, [[maybe_unused]] const char* what) {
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

// A program written for std::forward_list, using every member it has, that
// must compile and print the same with linked::Chain in its place: only the
// name changes.
template <template <class...> class List>
std::string ForwardListProgram() {
  std::ostringstream out;
  const auto print = [&out](const auto& list, const char* label) {
    out << label << ':';
    for (const auto& value : list) {
      out << ' ' << value;
    }
    out << '\n';
  };
  List<int> numbers{5, 3, 8};
  numbers.push_front(1);
  numbers.emplace_front(9);
  numbers.insert_after(numbers.before_begin(), 7);
  numbers.emplace_after(numbers.begin(), 4);
  auto at = std::find(numbers.begin(), numbers.end(), 3);
  numbers.insert_after(at, 2, 6);
  numbers.insert_after(at, {11, 12});
  const std::vector<int> more{20, 21};
  numbers.insert_after(numbers.cbefore_begin(), more.begin(), more.end());
  print(numbers, "built");
  numbers.erase_after(numbers.begin());
  numbers.erase_after(at, std::next(at, 3));
  numbers.pop_front();
  print(numbers, "erased");
  out << "removed " << numbers.remove(6) << " and "
      << numbers.remove_if([](int value) { return value > 10; }) << '\n';
  numbers.resize(9, 2);
  numbers.resize(8);
  print(numbers, "resized");
  out << "unique took " << numbers.unique() << " and "
      << numbers.unique([](int left, int right) { return left % 2 == right % 2; }) << '\n';
  numbers.sort();
  List<int> others(3, 4);
  others.assign({2, 10, 0});
  others.sort(std::greater<>());
  others.reverse();
  numbers.merge(others);
  print(numbers, "merged");
  others.assign(2, 1);
  numbers.merge(std::move(others), std::less<>());
  List<int> spliced(numbers.begin(), std::next(numbers.begin(), 2));
  spliced.splice_after(spliced.before_begin(), numbers, numbers.begin());
  spliced.splice_after(spliced.begin(), numbers, numbers.before_begin(),
                       std::next(numbers.begin(), 2));
  spliced.splice_after(spliced.before_begin(), List<int>{30, 31});
  print(spliced, "spliced");
  print(numbers, "left");
  numbers.swap(spliced);
  swap(numbers, spliced);
  List<int> copy = numbers;
  List<int> moved = std::move(copy);
  copy = moved;
  moved.clear();
  moved = std::move(copy);
  out << "sizes " << std::distance(moved.begin(), moved.end()) << ' '
      << std::distance(copy.begin(), copy.end()) << ", front " << moved.front()  // NOLINT
      << ", empty " << moved.empty() << copy.empty() << ", equal " << (moved == numbers)
      << (moved != numbers) << ", less " << (spliced < numbers) << (spliced > numbers)
      << (spliced <= numbers) << (spliced >= numbers) << ", max_size " << (moved.max_size() > 1000)
      << ", allocator " << (moved.get_allocator() == std::allocator<int>()) << '\n';
  List<int> sized(3);
  for (int& value : sized) {
    value += 1;
  }
  sized.front() = 9;
  std::copy(sized.cbegin(), sized.cend(), std::front_inserter(moved));
  print(moved, "last");
  List<std::string> words(2, "ab");
  words.assign({"x", "y"});
  words = {"z"};
  print(words, "words");
  return out.str();
}

TEST_F(ChainTest, RunsAProgramWrittenForForwardList) {
  const std::string output = ForwardListProgram<Chain>();
  EXPECT_EQ(output, ForwardListProgram<std::forward_list>());
  EXPECT_NE(output.find("merged:"), std::string::npos);
}

// A Chain builds at the back without walking and knows its size: what
// forward_list's users write the tail idiom and std::distance for.
TEST_F(ChainTest, AppendsAndCountsWithoutAWalk) {
  Chain<std::string> words;
  std::istringstream text("the quick brown fox jumps");
  std::copy(std::istream_iterator<std::string>(text), std::istream_iterator<std::string>(),
            std::back_inserter(words));
  words.Add("over");
  words.push_back("the");
  words.emplace_back(4, 'z');
  EXPECT_EQ(
      std::vector(words.begin(), words.end()),
      (std::vector<std::string>{"the", "quick", "brown", "fox", "jumps", "over", "the", "zzzz"}));
  EXPECT_EQ(words.size(), 8U);
  EXPECT_EQ(*words.GoToEnd(), "zzzz");
  EXPECT_EQ(&*words.GoToEnd(), &*std::next(words.begin(), 7));
}

// Builds two chains and returns one of them, so that the return moves.
Chain<Counted> EitherChain(bool longer) {
  Chain<Counted> shorter{0, 1};
  Chain<Counted> longerOne{10, 11, 12, 13};
  if (longer) {
    return longerOne;
  }
  return shorter;
}

TEST_F(ChainValueTest, LeavesTheFunctionThatBuiltIt) {
  Chain<Counted> chain = EitherChain(true);
  EXPECT_EQ(IdsOf(chain), (std::vector<std::int64_t>{10, 11, 12, 13}));
  EXPECT_EQ(Counted::live, 4) << "the other chain is freed, this one is not";
  chain.Add(14);
  EXPECT_EQ(chain.Index(14), 4);
}

TEST_F(ChainValueTest, KeepsItsElementsInPlaceInAVectorThatGrows) {
  std::vector<Chain<Counted>> chains;
  std::vector<std::vector<const void*>> addresses;
  for (std::int64_t i = 0; i < 20; ++i) {
    chains.push_back({100 * i, 100 * i + 1, 100 * i + 2});
    addresses.push_back(AddressesOf(chains.back()));
  }
  chains.erase(chains.begin() + 5);  // moves every chain behind the gap by assignment
  addresses.erase(addresses.begin() + 5);
  for (std::size_t at = 0; at < chains.size(); ++at) {
    SCOPED_TRACE(testing::Message() << "chain " << at);
    EXPECT_EQ(AddressesOf(chains[at]), addresses[at]) << "an element moved";
    EXPECT_EQ(chains[at].size(), 3U);
    chains[at].push_back(7);  // each still knows its own last element
    EXPECT_EQ(IdsOf(chains[at]).back(), 7);
  }
  EXPECT_EQ(Counted::live, 19 * 4);
}

TEST_F(ChainValueTest, AMoveLeavesTheSourceEmptyAndTheIteratorsWithTheElements) {
  Chain<Counted> source{1, 2, 3};
  const auto second = std::next(source.begin());
  const Counted* const third = &*std::next(second);
  const int moves = Counted::moves;

  Chain<Counted> target(std::move(source));
  EXPECT_EQ(Counted::moves, moves) << "a move moves nodes, not values";
  EXPECT_EQ(second->id, 2);
  EXPECT_EQ(&*std::next(second), third);
  EXPECT_EQ(std::next(second, 2), target.end()) << "the iterator now walks the target";
  // NOLINTBEGIN(bugprone-use-after-move): a moved-from chain is empty, and usable
  EXPECT_TRUE(source.empty());
  EXPECT_EQ(source.begin(), source.end());
  EXPECT_EQ(source.GoToEnd(), source.before_begin());
  source.push_back(4);
  source = std::move(target);
  EXPECT_TRUE(target.empty());
  // NOLINTEND(bugprone-use-after-move)
  EXPECT_EQ(IdsOf(source), (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(&*std::next(second), third);
}

TEST_F(ChainValueTest, ACopyIsDeepAndAssignmentReusesTheNodes) {
  Chain<Counted> original{1, 2, 3};
  Chain<Counted> copy(original);
  EXPECT_EQ(copy, original);
  const std::vector<const void*> copyAddresses = AddressesOf(copy);
  for (const void* address : AddressesOf(original)) {
    EXPECT_EQ(std::count(copyAddresses.begin(), copyAddresses.end(), address), 0);
  }
  copy.front() = 9;
  EXPECT_EQ(original.front(), 1) << "changing the copy changed the original";

  // Copy assignment assigns into the nodes the target has, as forward_list's
  // does: a shorter source frees the rest, a longer one adds nodes.
  Chain<Counted> target{7, 8, 9, 10};
  const std::vector<const void*> kept = AddressesOf(target);
  target = original;
  EXPECT_EQ(IdsOf(target), (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(AddressesOf(target), std::vector(kept.begin(), kept.begin() + 3));
  EXPECT_EQ(*target.GoToEnd(), 3);
  original.push_back(4);
  target = original;
  const std::vector<const void*> grown = AddressesOf(target);
  EXPECT_EQ(std::vector(grown.begin(), grown.begin() + 3),
            std::vector(kept.begin(), kept.begin() + 3));
  EXPECT_EQ(*target.GoToEnd(), 4);

  Chain<Counted>& same = target;
  target = same;
  target = std::move(same);
  EXPECT_EQ(IdsOf(target), (std::vector<std::int64_t>{1, 2, 3, 4}))
      << "assigning a chain to itself changed it";
}

TEST_F(ChainValueTest, HoldsMoveOnlyElements) {
  Ledger ledger;
  Ledger otherLedger;
  using MoveOnlyAlloc = CountingAllocator<FragileMove>;
  {
    // Every insert that takes an rvalue moves it: a copy would not compile.
    Chain<FragileMove> plain;
    plain.emplace_back(0);
    plain.push_back(FragileMove(2));
    plain.emplace_after(plain.begin(), 1);
    plain.Add(FragileMove(4));
    plain.insert_after(std::next(plain.begin(), 2), FragileMove(3));
    plain.push_front(FragileMove(-1));
    plain.Insert(FragileMove(5), 6);
    Chain<FragileMove> moved(std::move(plain));
    plain = std::move(moved);
    EXPECT_EQ(IdsOf(plain), (std::vector<std::int64_t>{-1, 0, 1, 2, 3, 4, 5}));

    // Between unequal allocators each value moves into a node of the target.
    Chain<FragileMove, MoveOnlyAlloc> source{MoveOnlyAlloc(ledger)};
    source.emplace_front(2);
    source.emplace_front(1);
    Chain<FragileMove, MoveOnlyAlloc> target{MoveOnlyAlloc(otherLedger)};
    target.emplace_front(9);
    target = std::move(source);
    EXPECT_EQ(IdsOf(target), (std::vector<std::int64_t>{1, 2}));
    EXPECT_TRUE(source.empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(ledger.live.empty());
    EXPECT_EQ(otherLedger.live.size(), 2U);
  }
  EXPECT_TRUE(otherLedger.live.empty());
}

TEST_F(ChainAllocatorTest, EveryNodeAndEveryValueGoesThroughTheAllocator) {
  Ledger ledger;
  {
    Chain<Counted, Alloc> chain{Alloc(ledger)};
    for (const std::int64_t id : {4, 7, 22, 65, 2, 3, 1}) {
      chain.Add(id);
    }
    chain.Insert(10, 4);
    chain.Insert(11, 5);
    EXPECT_EQ(IdsOf(chain), (std::vector<std::int64_t>{4, 7, 22, 65, 10, 11, 2, 3, 1}));
    EXPECT_EQ(ledger.live.size(), 9U);
    EXPECT_EQ(ledger.constructs, 9) << "values are built through the allocator's construct";
    chain.remove(22);
    EXPECT_EQ(ledger.destroys, 1) << "and destroyed through its destroy";
  }
  EXPECT_TRUE(ledger.live.empty()) << ledger.live.size() << " nodes never given back";
  EXPECT_EQ(ledger.deallocations, 9);
  EXPECT_EQ(ledger.wrongFrees, 0) << "given back with another size, or not ours";
  EXPECT_EQ(ledger.destroys, 9);
}

TEST_F(ChainAllocatorTest, ACopyTakesTheAllocatorThatSelectOnCopyConstructionGives) {
  Ledger ledger;
  Ledger copies;
  ledger.copies = &copies;
  {
    Chain<Counted, Alloc> original({0, 1, 2}, Alloc(ledger));
    Chain<Counted, Alloc> copy(original);
    copy.Add(3);
    EXPECT_EQ(&copy.get_allocator().ledger(), &copies);
    EXPECT_EQ(ledger.live.size(), Holding(original));
    EXPECT_EQ(copies.live.size(), Holding(copy));

    // Given an allocator, a copy or a move takes its nodes from that one.
    Ledger other;
    Chain<Counted, Alloc> extended(original, Alloc(other));
    Chain<Counted, Alloc> moved(std::move(copy), Alloc(other));
    EXPECT_EQ(other.live.size(), Holding(extended, moved));
    EXPECT_TRUE(copies.live.empty()) << "the moved chain's nodes went back";
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move)
  }
  EXPECT_TRUE(ledger.live.empty());
  EXPECT_EQ(ledger.wrongFrees + copies.wrongFrees, 0);
}

// Given an allocator equal to the source's, a move takes the nodes as they
// are; given an unequal one, it moves each value into a node of its own,
// and copies none.
TEST_F(ChainAllocatorTest, AnAllocatorExtendedMoveTakesTheNodesOnlyFromAnEqualAllocator) {
  Ledger ledger;
  Ledger other;
  {
    Chain<Counted, Alloc> source({1, 2, 3}, Alloc(ledger));
    const std::vector<const void*> addresses = AddressesOf(source);
    const int allocations = ledger.allocations;
    const int moves = Counted::moves;
    const int copies = Counted::copies;

    Chain<Counted, Alloc> taken(std::move(source), Alloc(ledger));
    EXPECT_EQ(AddressesOf(taken), addresses) << "equal allocators: the nodes were not taken";
    EXPECT_EQ(ledger.allocations, allocations);
    EXPECT_EQ(Counted::moves, moves);

    Chain<Counted, Alloc> moved(std::move(taken), Alloc(other));
    EXPECT_EQ(IdsOf(moved), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(Counted::copies, copies) << "unequal allocators: a value was copied, not moved";
    EXPECT_EQ(Counted::moves, moves + 3);
    EXPECT_EQ(other.live.size(), 3U);
    EXPECT_TRUE(ledger.live.empty()) << "the source's nodes were not given back";
    // NOLINTNEXTLINE(bugprone-use-after-move): a moved-from chain is empty
    EXPECT_TRUE(source.empty() && taken.empty());
  }
  EXPECT_EQ(ledger.wrongFrees + other.wrongFrees, 0);
}

// Copy assignment hands the allocator on by
// propagate_on_container_copy_assignment alone, and swap by
// propagate_on_container_swap alone: here the two say opposite things.
TEST_F(ChainAllocatorTest, CopyAssignmentAndSwapEachFollowTheirOwnTrait) {
  using SwapsOnly = CountingAllocator<Counted, std::false_type, std::false_type, std::true_type>;
  using CopiesOnly = CountingAllocator<Counted, std::true_type, std::false_type, std::false_type>;
  Ledger first;
  Ledger second;
  {
    Chain<Counted, SwapsOnly> left({0, 1}, SwapsOnly(first));
    Chain<Counted, SwapsOnly> right({2, 3}, SwapsOnly(second));
    left = right;
    EXPECT_EQ(&left.get_allocator().ledger(), &first) << "copy assignment handed it on";
    left.swap(right);
    EXPECT_EQ(&left.get_allocator().ledger(), &second) << "swap kept it";
    EXPECT_EQ(&right.get_allocator().ledger(), &first);

    Chain<Counted, CopiesOnly> target({0, 1}, CopiesOnly(first));
    const Chain<Counted, CopiesOnly> source({2, 3}, CopiesOnly(second));
    target = source;
    EXPECT_EQ(&target.get_allocator().ledger(), &second) << "copy assignment kept it";
    EXPECT_EQ(IdsOf(target), (std::vector<std::int64_t>{2, 3}));
  }
  EXPECT_TRUE(first.live.empty() && second.live.empty());
  EXPECT_EQ(first.wrongFrees + second.wrongFrees, 0);
}

#if __has_include(<memory_resource>) && defined(__cpp_lib_memory_resource)
// A std::pmr chain of std::pmr strings hands its resource to each string it
// makes, as std::pmr::forward_list does: the allocator builds the value,
// not only the node.
TEST_F(ChainAllocatorTest, GivesEachValueTheResourceOfAPmrChain) {
  std::pmr::monotonic_buffer_resource memory;
  Chain<std::pmr::string, std::pmr::polymorphic_allocator<std::pmr::string>> chain(&memory);
  chain.push_back("a string too long to be kept inside the string itself");
  chain.emplace_front(40, 'x');
  chain.Insert("another string too long to be kept inside the string", 1);
  for (const std::pmr::string& text : chain) {
    EXPECT_EQ(text.get_allocator().resource(), &memory);
  }
}
#endif

#if __cpp_exceptions
// Inserts change nothing when a value's copy throws, and give the node back.
TEST_F(ChainFailureTest, AFailedInsertChangesNothingAndGivesTheNodeBack) {
  using Change = void (*)(Chain<Counted, Alloc>&, const std::vector<Counted>&);
  const std::pair<const char*, Change> changes[] = {
      {"push_back", [](auto& chain, auto& values) { chain.push_back(values[0]); }},
      {"Add", [](auto& chain, auto& values) { chain.Add(values[0]); }},
      {"push_front", [](auto& chain, auto& values) { chain.push_front(values[0]); }},
      {"Insert", [](auto& chain, auto& values) { chain.Insert(values[0], 1); }},
      {"insert_after a range",
       [](auto& chain, auto& values) {
         chain.insert_after(chain.begin(), values.begin(), values.end());
       }},
      {"insert_after copies",
       [](auto& chain, auto& values) { chain.insert_after(chain.begin(), 3, values[0]); }},
      {"append_range", [](auto& chain, auto& values) { chain.append_range(values); }},
      {"resize", [](auto& chain, auto& values) { chain.resize(6, values[0]); }},
  };
  const std::vector<Counted> values{7, 8, 9};
  for (const auto& [name, change] : changes) {
    for (const int failAt : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << name << ", copy " << failAt << " throws");
      Ledger ledger;
      Chain<Counted, Alloc> chain({1, 2, 3}, Alloc(ledger));
      const std::vector<const void*> addresses = AddressesOf(chain);
      Counted::copiesLeft = failAt;
      bool threw = false;
      try {
        change(chain, values);
      } catch (const std::runtime_error&) {
        threw = true;
      }
      Counted::copiesLeft = -1;
      if (!threw) {
        EXPECT_NE(failAt, 0) << "made no copy";
        continue;  // fewer copies than that
      }
      EXPECT_EQ(AddressesOf(chain), addresses);
      EXPECT_EQ(IdsOf(chain), (std::vector<std::int64_t>{1, 2, 3}));
      EXPECT_EQ(chain.size(), 3U);
      EXPECT_EQ(&*chain.GoToEnd(), addresses.back());
      EXPECT_EQ(ledger.live.size(), 3U) << "a node was not given back";
    }
  }
}

// A copy that fails half-way leaves nothing behind; a copy assignment that
// does leaves the target holding what was assigned so far, nothing lost.
TEST_F(ChainFailureTest, AFailedCopyLeavesNothingAndAFailedAssignmentAValidChain) {
  for (const int failAt : {0, 1, 2}) {
    SCOPED_TRACE(testing::Message() << "copy " << failAt << " throws");
    Ledger ledger;
    const Chain<Counted, Alloc> source({1, 2, 3, 4}, Alloc(ledger));
    Counted::copiesLeft = failAt;
    EXPECT_THROW(Chain<Counted> copy(source.begin(), source.end()), std::runtime_error);
    Counted::copiesLeft = failAt;
    using CountingChain = Chain<Counted, Alloc>;
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy is the test
    EXPECT_THROW(const CountingChain copy(source), std::runtime_error);
    Counted::copiesLeft = -1;
    EXPECT_EQ(Counted::live, 4);
    EXPECT_EQ(ledger.live.size(), 4U);

    // Into a target of one: a value assigned into its node, which cannot
    // throw here, then the copies into three new nodes, which do; those are
    // all made before any is linked.
    Chain<Counted, Alloc> target{Alloc(ledger)};
    target.push_back(8);
    Counted::copiesLeft = failAt;
    EXPECT_THROW(target = source, std::runtime_error);
    Counted::copiesLeft = -1;
    EXPECT_EQ(IdsOf(target), std::vector<std::int64_t>{1});
    EXPECT_EQ(target.size(), 1U);
    EXPECT_EQ(ledger.live.size(), 5U);
  }
}

// Between unequal allocators that stay put, a move assignment moves each
// value; if a move throws, the source keeps every element, those already
// moved from in their moved-from state, and the target what was moved in.
TEST_F(ChainFailureTest, AFailedMoveBetweenUnequalAllocatorsKeepsTheSourcesElements) {
  using MoveAlloc = CountingAllocator<FragileMove>;
  for (const int failAt : {0, 1, 2}) {
    SCOPED_TRACE(testing::Message() << "move " << failAt << " throws");
    Ledger sourceLedger;
    Ledger targetLedger;
    Chain<FragileMove, MoveAlloc> source{MoveAlloc(sourceLedger)};
    Chain<FragileMove, MoveAlloc> target{MoveAlloc(targetLedger)};
    for (const std::int64_t id : {3, 2, 1}) {
      source.emplace_front(id);
    }
    target.emplace_front(9);
    const std::vector<const void*> sourceAddresses = AddressesOf(source);
    FragileMove::movesLeft = failAt;
    EXPECT_THROW(target = std::move(source), std::runtime_error);
    FragileMove::movesLeft = -1;

    // NOLINTNEXTLINE(bugprone-use-after-move): what a failed move leaves is the test
    EXPECT_EQ(AddressesOf(source), sourceAddresses) << "the source lost elements";
    EXPECT_EQ(source.size(), 3U);
    std::vector<std::int64_t> expected{1, 2, 3};
    std::fill_n(expected.begin(), failAt, -1);
    EXPECT_EQ(IdsOf(source), expected) << "moved from, or kept";
    // The first value moves into the target's node; the others into new
    // nodes, all made before any is linked.
    EXPECT_EQ(IdsOf(target), std::vector<std::int64_t>{failAt == 0 ? 9 : 1});
    EXPECT_EQ(sourceLedger.live.size(), 3U);
    EXPECT_EQ(targetLedger.live.size(), target.size());
  }
}

// A comparison that throws leaves every element in the chains, in some
// order, each chain knowing its size and its last element.
TEST_F(ChainFailureTest, AThrowingComparisonLosesNoElement) {
  const auto holdsEveryId = [](const auto&... chains) {
    std::vector<std::int64_t> ids;
    for (const std::vector<std::int64_t>& some : {IdsOf(chains)...}) {
      ids.insert(ids.end(), some.begin(), some.end());
    }
    std::sort(ids.begin(), ids.end());
    for (std::size_t at = 0; at < ids.size(); ++at) {
      if (ids[at] != static_cast<std::int64_t>(at)) {
        return false;
      }
    }
    return (
        (static_cast<std::size_t>(std::distance(chains.begin(), chains.end())) == chains.size() &&
         (chains.empty() ||
          &*chains.GoToEnd() ==
              &*std::next(chains.begin(), static_cast<std::ptrdiff_t>(chains.size()) - 1))) &&
        ...);
  };
  for (const int throwAt : {0, 5, 40, 150}) {
    SCOPED_TRACE(testing::Message() << "comparison " << throwAt << " throws");
    Ledger ledger;
    Chain<Counted, Alloc> chain{Alloc(ledger)};
    Chain<Counted, Alloc> other{Alloc(ledger)};
    for (std::int64_t id = 0; id < 100; ++id) {
      chain.push_front(2 * ((id * 37) % 100));
      other.push_front(2 * ((id * 41) % 100) + 1);
    }
    int calls = 0;
    const auto less = [&calls, throwAt](const Counted& left, const Counted& right) {
      if (calls++ == throwAt) {
        throw std::runtime_error("comparison failed");
      }
      return left < right;
    };
    EXPECT_THROW(chain.sort(less), std::runtime_error);
    EXPECT_TRUE(holdsEveryId(chain, other)) << "sort lost an element";

    chain.sort();
    other.sort();
    calls = 0;
    EXPECT_THROW(chain.merge(other, less), std::runtime_error);
    EXPECT_TRUE(holdsEveryId(chain, other)) << "merge lost an element";
    EXPECT_EQ(ledger.live.size(), 200U);
  }
}
#else
TEST_F(ChainFailureTest, AFailedInsertChangesNothingAndGivesTheNodeBack) {
  GTEST_SKIP() << "built without exceptions: nothing can throw";
}
#endif

TEST_F(ChainOperationTest, SortIsStableRelinksAndTakesNLogNComparisons) {
  constexpr std::int64_t kCount = 1 << 14;
  Ledger ledger;
  Chain<Counted, Alloc> chain{Alloc(ledger)};
  for (std::int64_t i = 0; i < kCount; ++i) {
    chain.push_front((i * 7919) % kCount);
  }
  std::map<std::int64_t, const void*> addressOf;
  for (const Counted& elem : chain) {
    addressOf.emplace(elem.id, &elem);
  }
  const int allocations = ledger.allocations;
  const int copies = Counted::copies;
  const int moves = Counted::moves;
  long comparisons = 0;
  // Ties every 16 ids, so that only a stable sort keeps their order.
  chain.sort([&comparisons](const Counted& left, const Counted& right) {
    ++comparisons;
    return left.id / 16 < right.id / 16;
  });
  EXPECT_EQ(ledger.allocations, allocations);
  EXPECT_EQ(Counted::copies, copies);
  EXPECT_EQ(Counted::moves, moves) << "sort moved values instead of relinking nodes";
  EXPECT_LE(comparisons, kCount * 14) << "more than n log2 n comparisons";

  std::vector<std::int64_t> order;
  for (std::int64_t group = 0; group < kCount / 16; ++group) {
    // In each group of ties, the order they had before: as pushed to the front.
    std::vector<std::int64_t> ties;
    for (std::int64_t i = kCount - 1; i >= 0; --i) {
      if ((i * 7919) % kCount / 16 == group) {
        ties.push_back((i * 7919) % kCount);
      }
    }
    order.insert(order.end(), ties.begin(), ties.end());
  }
  EXPECT_EQ(IdsOf(chain), order);
  for (const Counted& elem : chain) {
    ASSERT_EQ(&elem, addressOf.at(elem.id)) << "an element left its node";
  }
  EXPECT_EQ(&*chain.GoToEnd(), addressOf.at(order.back()));
}

// Past 2^16 elements the sort's runs reach levels that a shorter chain
// never fills.
TEST_F(ChainOperationTest, SortsAChainLongerThanTwoToTheSixteen) {
  constexpr std::int64_t kCount = (std::int64_t{1} << 17) + 3;
  Chain<std::int64_t> chain;
  for (std::int64_t i = 0; i < kCount; ++i) {
    chain.push_front((i * 7919) % kCount);  // every value below kCount, once
  }
  chain.sort();
  std::vector<std::int64_t> expected(static_cast<std::size_t>(kCount));
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_TRUE(std::equal(chain.begin(), chain.end(), expected.begin(), expected.end()));
  EXPECT_EQ(chain.size(), expected.size());
  EXPECT_EQ(*chain.GoToEnd(), kCount - 1);
}

// Chains of a type that has < and == but no <=> are ordered from <, as
// the standard containers order them.
TEST_F(ChainOperationTest, OrdersElementsThatHaveOnlyLessThan) {
  struct OnlyLess {
    int v;
    bool operator==(const OnlyLess&) const = default;
    bool operator<(const OnlyLess& other) const { return v < other.v; }
  };
  static_assert(!std::three_way_comparable<OnlyLess>);
  const Chain<OnlyLess> smaller{{1}, {2}, {9}};
  const Chain<OnlyLess> larger{{1}, {3}};
  EXPECT_EQ(smaller <=> larger, std::weak_ordering::less);
  EXPECT_EQ(larger <=> smaller, std::weak_ordering::greater);
  EXPECT_EQ(smaller <=> smaller, std::weak_ordering::equivalent);
  EXPECT_EQ(Chain<OnlyLess>{{1}} <=> smaller, std::weak_ordering::less)
      << "a beginning comes first";
  EXPECT_TRUE(smaller < larger && larger > smaller && smaller <= smaller);
}

// it++ moves the iterator and returns where it was; max_size() is
// forward_list's, the bound of the node allocator.
TEST_F(ChainTest, IteratesAndBoundsItsSizeAsForwardList) {
  Chain<std::int64_t> chain{1, 2};
  auto it = chain.begin();
  EXPECT_EQ(*it++, 1);
  EXPECT_EQ(*it, 2);
  auto before = chain.cbefore_begin();
  EXPECT_EQ(before++, chain.cbefore_begin());
  EXPECT_EQ(before, chain.cbegin());
  EXPECT_EQ(chain.max_size(), std::forward_list<std::int64_t>().max_size());
  EXPECT_EQ(Chain<std::string>().max_size(), std::forward_list<std::string>().max_size());
}

TEST_F(ChainOperationTest, TheListsOwnOperationsWorkOnAChainAsOnAHead) {
  Chain<std::int64_t> linkedList{12};
  for (const std::int64_t newVal : {4, 7, 22, 65, 2, 3, 1}) {
    linkedList.Add(newVal);
  }
  linkedList.Insert(10, 4);
  linkedList.Insert(11, 5);
  EXPECT_EQ(std::vector(linkedList.begin(), linkedList.end()),
            (std::vector<std::int64_t>{12, 4, 7, 22, 10, 11, 65, 2, 3, 1}));
  EXPECT_EQ(linkedList.Index(11), 5);
  EXPECT_EQ(linkedList.Index(12), 0);
  EXPECT_EQ(linkedList.Index(99), -1);
  EXPECT_EQ(*linkedList.GoToPosition(4), 22);
  EXPECT_EQ(*linkedList.GoToPosition(0), 12);
  EXPECT_EQ(*linkedList.GoToPosition(100), 1);
  linkedList.Insert(0, -3);  // below 1 counts as 1: the first element stays first
  EXPECT_EQ(linkedList.Index(0), 1);

  Chain<std::int64_t> empty;
  EXPECT_EQ(empty.Index(12), -1);
  EXPECT_EQ(empty.GoToEnd(), empty.before_begin());
  EXPECT_EQ(empty.GoToPosition(3), empty.before_begin());
  empty.Insert(5, 3);
  EXPECT_EQ(std::vector(empty.begin(), empty.end()), std::vector<std::int64_t>{5});
}

TEST_F(ChainOperationTest, DumpsALinePerElementWithTheNextElementsAddress) {
  Chain<std::int64_t> chain{12, -4, 7};
  const auto hex = [](const std::int64_t& elem) {
    std::ostringstream text;
    text << std::hex << reinterpret_cast<std::uintptr_t>(&elem);
    return text.str();
  };
  const std::string expected = "{12 0x" + hex(*std::next(chain.begin())) + "}\n{-4 0x" +
                               hex(*std::next(chain.begin(), 2)) + "}\n{7 <nil>}\n";
  EXPECT_EQ(linked_test::CapturedStdout([&chain] { chain.GoToEndWithOutput(); }), expected);
  std::ostringstream out;
  chain.GoToEndWithOutput(out);
  EXPECT_EQ(out.str(), expected);

  const Chain<std::int64_t> empty;
  EXPECT_EQ(linked_test::CapturedStdout([&empty] { empty.GoToEndWithOutput(); }), "");
  empty.GoToEndWithOutput(out);
  EXPECT_EQ(out.str(), expected) << "an empty chain wrote to the stream";
}

// Nothing a Chain hands out reaches a link: no head(), no node, and its
// iterators give values only. Values stay writable.
template <class ChainT>
constexpr bool kHasNoBackDoor = !requires(ChainT & chain) {
  chain.head();
}
&&!requires(typename ChainT::iterator it) { it.link_; }
&&!requires(typename ChainT::iterator it) { it->next; }
&&!requires(ChainT & chain) { chain.GoToEnd()->next; }
&&!std::is_constructible_v<typename ChainT::iterator, linked::detail::ChainLink<void*>*> &&
    std::same_as<decltype(*std::declval<typename ChainT::iterator>()),
                 typename ChainT::value_type&> &&
    std::same_as<decltype(std::declval<ChainT&>().front()), typename ChainT::value_type&>;
static_assert(kHasNoBackDoor<Chain<std::int64_t>> && kHasNoBackDoor<Chain<Counted, Alloc>>);

// The types a standard container names, and the concepts its users rely on.
template <class T, class AllocT>
constexpr bool kIsASequenceContainer =
    std::same_as<typename Chain<T, AllocT>::value_type,
                 T>&& std::same_as<typename Chain<T, AllocT>::allocator_type, AllocT>&&
        std::same_as<typename Chain<T, AllocT>::size_type, std::size_t>&& std::same_as<
            typename Chain<T, AllocT>::difference_type,
            std::ptrdiff_t>&& std::same_as<typename Chain<T, AllocT>::reference, T&>&&
            std::same_as<typename Chain<T, AllocT>::const_reference,
                         const T&>&& std::same_as<typename Chain<T, AllocT>::pointer,
                                                  typename std::allocator_traits<AllocT>::pointer>&&
                std::same_as<typename Chain<T, AllocT>::const_pointer,
                             typename std::allocator_traits<AllocT>::const_pointer>&& std::
                    forward_iterator<typename Chain<T, AllocT>::iterator>&& std::forward_iterator<
                        typename Chain<T, AllocT>::const_iterator>&&
                        std::ranges::forward_range<Chain<T, AllocT>>&&
                            std::ranges::forward_range<const Chain<T, AllocT>>&& std::same_as<
                                std::ranges::range_reference_t<const Chain<T, AllocT>>, const T&>&&
                                std::convertible_to<typename Chain<T, AllocT>::iterator,
                                                    typename Chain<T, AllocT>::const_iterator> &&
    !std::convertible_to<typename Chain<T, AllocT>::const_iterator,
                         typename Chain<T, AllocT>::iterator> &&
    std::output_iterator<std::back_insert_iterator<Chain<T, AllocT>>, T>;
static_assert(kIsASequenceContainer<std::int64_t, std::allocator<std::int64_t>>);
static_assert(kIsASequenceContainer<std::string, std::allocator<std::string>>);
static_assert(kIsASequenceContainer<Counted, Alloc>);

// An empty allocator takes no room: a chain is its first link, its last and
// its size.
static_assert(sizeof(Chain<std::int64_t>) == 3 * sizeof(void*));

// Every noexcept, pinned: as forward_list's in libstdc++, where an allocator
// or a value's move may throw and where it may not.
template <class C, class Pos = typename C::const_iterator>
concept NeverThrows = requires(C& chain, const C& constChain, C&& rvalue,
                               const typename C::allocator_type& alloc, Pos pos) {
  { C(alloc) }
  noexcept;
  { C(std::move(rvalue)) }
  noexcept;
  { chain.swap(chain) }
  noexcept;
  { swap(chain, chain) }
  noexcept;
  { chain.clear() }
  noexcept;
  { chain.reverse() }
  noexcept;
  { chain.splice_after(pos, chain) }
  noexcept;
  { chain.splice_after(pos, std::move(rvalue)) }
  noexcept;
  { chain.splice_after(pos, chain, pos) }
  noexcept;
  { chain.splice_after(pos, std::move(rvalue), pos) }
  noexcept;
  { chain.splice_after(pos, chain, pos, pos) }
  noexcept;
  { chain.splice_after(pos, std::move(rvalue), pos, pos) }
  noexcept;
  { chain.begin() }
  noexcept;
  { constChain.begin() }
  noexcept;
  { chain.end() }
  noexcept;
  { chain.cbegin() }
  noexcept;
  { chain.cend() }
  noexcept;
  { chain.before_begin() }
  noexcept;
  { chain.cbefore_begin() }
  noexcept;
  { chain.empty() }
  noexcept;
  { chain.size() }
  noexcept;
  { chain.max_size() }
  noexcept;
  { chain.get_allocator() }
  noexcept;
  { chain.GoToEnd() }
  noexcept;
  { chain.GoToPosition(1) }
  noexcept;
};
template <class C, class T = typename C::value_type, class Pos = typename C::const_iterator>
constexpr bool kMayThrow = !requires(const C& other) {
  { C(other) }
  noexcept;
}
&&!requires(const typename C::allocator_type& alloc) {
  { C(3, alloc) }
  noexcept;
}
&&!requires(C & chain, const T& value) {
  { chain.push_back(value) }
  noexcept;
}
&&!requires(C & chain, const T& value) {
  { chain.Add(value) }
  noexcept;
}
&&!requires(C & chain, const T& value) {
  { chain.assign(2, value) }
  noexcept;
}
&&!requires(C & chain, const C& other) {
  { chain = other }
  noexcept;
}
&&!requires(C & chain) {
  { chain.sort() }
  noexcept;
}
&&!requires(C & chain) {
  { chain.merge(chain) }
  noexcept;
}
&&!requires(C & chain, const T& value) {
  { chain.remove(value) }
  noexcept;
}
&&
    // Narrow contracts, as forward_list's: they throw nothing, and say so
    // nowhere.
    !requires(C & chain, Pos pos) {
  { chain.erase_after(pos) }
  noexcept;
}
&&!requires(C & chain) {
  { chain.pop_front() }
  noexcept;
}
&&!requires(C & chain) {
  { chain.front() }
  noexcept;
}
&&!requires(const C& chain) {
  { chain.GoToEndWithOutput() }
  noexcept;
};
template <class T, class AllocT, bool kMoveAssignmentCannotThrow>
constexpr bool kNoexceptAsForwardList =
    NeverThrows<Chain<T, AllocT>>&& kMayThrow<Chain<T, AllocT>>&&
        std::is_nothrow_default_constructible_v<Chain<T, AllocT>> ==
    std::is_nothrow_default_constructible_v<AllocT>&&
        std::is_nothrow_constructible_v<Chain<T, AllocT>, Chain<T, AllocT>&&, const AllocT&> ==
    std::allocator_traits<AllocT>::is_always_equal::value&&
        std::is_nothrow_move_assignable_v<Chain<T, AllocT>> == kMoveAssignmentCannotThrow;
static_assert(kNoexceptAsForwardList<std::int64_t, std::allocator<std::int64_t>, true>);
static_assert(kNoexceptAsForwardList<std::int64_t, CountingAllocator<std::int64_t>, false>);
static_assert(
    kNoexceptAsForwardList<std::int64_t,
                           CountingAllocator<std::int64_t, std::false_type, std::true_type>, true>);
// An allocator whose default constructor may throw, as one that must open
// a resource may: a chain's default constructor may throw with it.
template <class T>
struct DefaultMayThrow : std::allocator<T> {
  DefaultMayThrow() noexcept(false) {}  // NOLINT(modernize-use-equals-default): not noexcept
  template <class U>
  explicit(false) DefaultMayThrow(const DefaultMayThrow<U>& /*other*/) noexcept {}
};
static_assert(std::is_default_constructible_v<Chain<int, DefaultMayThrow<int>>> &&
              !std::is_nothrow_default_constructible_v<Chain<int, DefaultMayThrow<int>>>);
static_assert(noexcept(std::declval<const Chain<std::int64_t>&>().Index(1)) &&
              !noexcept(std::declval<const Chain<std::string>&>().Index("")));

// What the constructors and the deduction guides make of their arguments.
static_assert(std::same_as<decltype(Chain{1, 2, 3}), Chain<int>>);
static_assert(std::same_as<decltype(Chain{std::string("one")}), Chain<std::string>>);
static_assert(std::same_as<decltype(Chain(5, 7)), Chain<int>>);
static_assert(std::same_as<decltype(Chain(std::declval<std::vector<long>&>().begin(),
                                          std::declval<std::vector<long>&>().end())),
                           Chain<long>>);
static_assert(std::same_as<decltype(Chain(linked::from_range, std::declval<std::vector<long>&>())),
                           Chain<long>>);
static_assert(std::same_as<decltype(Chain({1L}, std::declval<CountingAllocator<long>>())),
                           Chain<long, CountingAllocator<long>>>);
static_assert(Chain<int>(5).size() == 5 && Chain<int>{5}.size() == 1 &&
              Chain<int>(5, 7).size() == 5 && Chain<int>{5, 7}.size() == 2);

// Construction, every change, sort and == during constant evaluation, which
// also rejects a node never freed or freed twice.
constexpr bool EveryWayAtCompileTime() {
  Chain<int> chain{12};
  for (const int newVal : {4, 7, 22, 65, 2, 3, 1}) {
    chain.Add(newVal);
  }
  chain.Insert(10, 4);
  chain.Insert(11, 5);
  const std::array<int, 3> more{30, 31, 32};
  Chain<int> other(more.begin(), more.end());
  other.push_front(0);
  other.emplace_front(1);
  other.emplace_after(other.begin(), 2);
  other.insert_after(other.before_begin(), 2, 3);
  other.insert_after(other.begin(), {4, 5});
  other.append_range(more);
  other.prepend_range(more);
  other.erase_after(other.begin());
  other.erase_after(other.begin(), std::next(other.begin(), 3));
  other.pop_front();
  other.resize(12, 6);
  other.resize(10);
  other.remove(6);
  other.remove_if([](int value) { return value == 31; });
  other.unique();
  other.reverse();
  other.sort();
  chain.sort();
  chain.merge(other);
  Chain<int> copy = chain;
  Chain<int> moved = std::move(copy);
  copy = moved;
  copy.assign(3, 1);
  copy.assign({1, 2});
  copy = {1, 2};
  moved.splice_after(moved.before_begin(), copy);
  other.push_front(40);
  moved.splice_after(moved.before_begin(), other, other.before_begin());
  moved.swap(other);
  moved.clear();
  const Chain<int> merged{0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 7, 10, 11, 12, 22, 30, 30, 32, 65};
  return chain == merged && chain != other && copy < chain && chain.size() == 19 &&
         chain.Index(65) == 18 && *chain.GoToEnd() == 65 && copy.empty() && moved.empty() &&
         other.size() == 22 && other.front() == 40;
}
static_assert(EveryWayAtCompileTime());

}  // namespace
