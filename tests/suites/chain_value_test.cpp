// SPDX-License-Identifier: MIT
// linked::Chain as a value: returned, stored in a vector that grows, moved,
// copied and assigned, with its elements staying where they are, and holding
// elements that can only move.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "chain_fixture.hpp"
#include "counting_allocator.hpp"
#include "list/node.hpp"

namespace {

using linked::Chain;
using linked_test::AddressesOf;
using linked_test::Alloc;
using linked_test::ChainValueTest;
using linked_test::Counted;
using linked_test::FragileMove;
using linked_test::IdsOf;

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

}  // namespace
