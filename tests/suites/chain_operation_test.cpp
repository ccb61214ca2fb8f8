// SPDX-License-Identifier: MIT
// What a Chain does with its links (list/detail/link_algorithms.hpp) and
// the list's own operations on it: sort, stable and relinking, long chains
// among them, ordering by <, Add, Insert, Index, GoToPosition, and the
// dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "captured_stdout.hpp"
#include "chain_fixture.hpp"
#include "counting_allocator.hpp"
#include "list/node.hpp"

namespace {

using linked::Chain;
using linked_test::Alloc;
using linked_test::ChainOperationTest;
using linked_test::Counted;
using linked_test::IdsOf;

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

// Past 2^17 elements the sort's halves reach levels of its recursion that
// a shorter chain never does.
TEST_F(ChainOperationTest, SortsAChainLongerThanTwoToTheSeventeen) {
  constexpr std::int64_t kCount = (std::int64_t{1} << 18) + 3;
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

}  // namespace
