// SPDX-License-Identifier: MIT
// linked::Chain and its allocator (list/detail/chain_base.hpp): every node
// and every value through it, the allocator each copy and move takes, each
// propagate_on_container_* trait read where it belongs, and a std::pmr
// chain's resource handed to its values.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>
#if __has_include(<memory_resource>)
#include <memory_resource>
#endif

#include "chain_fixture.hpp"
#include "counting_allocator.hpp"
#include "list/node.hpp"

namespace {

using linked::Chain;
using linked_test::AddressesOf;
using linked_test::Alloc;
using linked_test::ChainAllocatorTest;
using linked_test::Counted;
using linked_test::Holding;
using linked_test::IdsOf;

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

}  // namespace
