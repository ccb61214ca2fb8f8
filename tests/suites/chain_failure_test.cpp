// SPDX-License-Identifier: MIT
// What a Chain holds when a copy, a move, an allocation or a comparison
// throws: every insert changes nothing, assignments leave a valid chain,
// and sort, merge, remove_if and unique lose no element.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

#include "chain_fixture.hpp"
#include "counting_allocator.hpp"
#include "list/node.hpp"

namespace {

using linked::Chain;
using linked_test::AddressesOf;
using linked_test::Alloc;
using linked_test::ChainFailureTest;
using linked_test::Counted;
using linked_test::FragileMove;
using linked_test::IdsOf;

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

}  // namespace
