// SPDX-License-Identifier: MIT
// Nodes from a caller's allocator: every node taken from it, given back to it
// by the owner with the size it was taken with, and nothing taken or lost
// when creating a node fails.
#include <gtest/gtest.h>

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "counting_allocator.hpp"
#include "list/node.hpp"
#include "move_only.hpp"
#include "nodes_of.hpp"

#if __has_include(<memory_resource>)
#include <memory_resource>
#endif

namespace {

using linked::ChainOwner;
using linked::Node;
using IntNode = Node<std::int64_t>;

// A move-only element that counts its live instances, so that a node never
// destroyed or destroyed twice shows as a count. While `failMoves` is set its
// move constructor throws.
struct Tracked {
  static inline int live = 0;
#if __cpp_exceptions
  static inline bool failMoves = false;
#endif

  std::int64_t id;
  explicit Tracked(std::int64_t value) : id(value) { ++live; }
  // NOLINTNEXTLINE(performance-noexcept-move-constructor,bugprone-exception-escape)
  Tracked(Tracked&& other) : id(other.id) {
#if __cpp_exceptions
    if (failMoves) {
      throw std::runtime_error("move failed");
    }
#endif
    ++live;
  }
  Tracked& operator=(Tracked&&) = default;
  ~Tracked() { --live; }
  bool operator==(const Tracked&) const = default;
};

std::vector<std::int64_t> IdsOf(Node<Tracked>& head) {
  std::vector<std::int64_t> ids;
  for (const Tracked& elem : head) {
    ids.push_back(elem.id);
  }
  return ids;
}

// The demonstration's script, every node from `alloc`; returns the values.
template <class Alloc>
std::vector<std::int64_t> RunDemoScript(IntNode& linkedList, const Alloc& alloc) {
  for (const std::int64_t newVal : {4, 7, 22, 65, 2, 3, 1}) {
    linkedList.Add(newVal, alloc);
  }
  linkedList.Insert(10, 4, alloc);
  linkedList.Insert(11, 5, alloc);
  return {linkedList.begin(), linkedList.end()};
}

const std::vector<std::int64_t> kDemoResult{12, 4, 7, 22, 10, 11, 65, 2, 3, 1};

TEST(AllocatorTest, EveryNodeComesFromTheAllocatorAndGoesBackToIt) {
  Ledger ledger;
  {
    IntNode linkedList{12};
    // Any value type will do: the owner and the operations rebind to Node.
    const ChainOwner owner(linkedList, CountingAllocator<char>(ledger));
    ASSERT_EQ(RunDemoScript(linkedList, CountingAllocator<std::int64_t>(ledger)), kDemoResult);

    // Exactly the nodes behind the head are live in the allocator, each
    // taken as one node's worth of bytes: none came from anywhere else.
    std::map<const void*, std::size_t> behindHead;
    for (IntNode* node : NodesOf(linkedList)) {
      if (node != &linkedList) {
        behindHead.emplace(node, sizeof(IntNode));
      }
    }
    EXPECT_EQ(ledger.live, behindHead);
    EXPECT_EQ(ledger.allocations, 9);
    EXPECT_EQ(ledger.constructs, 9) << "nodes are built through the allocator's construct";
  }
  EXPECT_TRUE(ledger.live.empty()) << ledger.live.size() << " nodes never given back";
  EXPECT_EQ(ledger.deallocations, 9);
  EXPECT_EQ(ledger.wrongFrees, 0) << "given back with another size, or not ours";
  EXPECT_EQ(ledger.destroys, 9) << "nodes are destroyed through the allocator's destroy";
}

TEST(AllocatorTest, MoveOnlyElementsAreDestroyedOnceEach) {
  Ledger ledger;
  const CountingAllocator<Tracked> alloc(ledger);
  Node<Tracked> head{Tracked(0)};
  {
    const ChainOwner owner(head, alloc);
    head.Add(Tracked(2), alloc);
    head.Insert(Tracked(1), 1, alloc);
    head.Insert(Tracked(3), 100, alloc);
    EXPECT_EQ(IdsOf(head), (std::vector<std::int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(Tracked::live, 4);
  }
  EXPECT_EQ(Tracked::live, 1) << "only the head is left";
  EXPECT_EQ(head.next, nullptr);
  EXPECT_TRUE(ledger.live.empty());
  EXPECT_EQ(ledger.wrongFrees, 0);
}

#if __has_include(<memory_resource>)
TEST(AllocatorTest, NodesLandInAMonotonicBuffer) {
  alignas(IntNode) std::array<std::byte, 16 * sizeof(IntNode)> buffer{};
  // With no upstream, a node the buffer cannot hold throws rather than
  // coming quietly from the heap.
  std::pmr::monotonic_buffer_resource resource(buffer.data(), buffer.size(),
                                               std::pmr::null_memory_resource());
  const std::pmr::polymorphic_allocator<> alloc(&resource);
  IntNode linkedList{12};
  const ChainOwner owner(linkedList, alloc);
  ASSERT_EQ(RunDemoScript(linkedList, alloc), kDemoResult);

  const std::vector<IntNode*> nodes = NodesOf(linkedList);
  for (std::size_t at = 1; at < nodes.size(); ++at) {
    const auto* const node = reinterpret_cast<const std::byte*>(nodes[at]);
    EXPECT_TRUE(node >= buffer.data() && node + sizeof(IntNode) <= buffer.data() + buffer.size())
        << "node " << at << " is outside the buffer";
  }
}
#else
TEST(AllocatorTest, NodesLandInAMonotonicBuffer) {
  GTEST_SKIP() << "this standard library has no <memory_resource>";
}
#endif

#if __cpp_exceptions
// A failed Add or Insert leaves the chain and the allocator as they were,
// whether allocating the node threw or moving the value into it did.
TEST(AllocatorTest, AFailedAddOrInsertTakesNothing) {
  using Alloc = CountingAllocator<Tracked>;
  struct Case {
    const char* name;
    void (*change)(Node<Tracked>&, const Alloc&);
  };
  const Case cases[] = {
      {"Add", [](Node<Tracked>& head, const Alloc& alloc) { head.Add(Tracked(9), alloc); }},
      {"Insert at 1",
       [](Node<Tracked>& head, const Alloc& alloc) { head.Insert(Tracked(9), 1, alloc); }},
      {"Insert at 2",
       [](Node<Tracked>& head, const Alloc& alloc) { head.Insert(Tracked(9), 2, alloc); }},
      {"Insert past the end",
       [](Node<Tracked>& head, const Alloc& alloc) { head.Insert(Tracked(9), 100, alloc); }},
  };
  for (const bool allocationFails : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << c.name << (allocationFails ? ", allocation fails" : ", the move fails"));
      Ledger ledger;
      const Alloc alloc(ledger);
      Node<Tracked> head{Tracked(0)};
      const ChainOwner owner(head, alloc);
      for (std::int64_t i = 1; i <= 3; ++i) {
        head.Add(Tracked(i), alloc);
      }
      const std::vector<Node<Tracked>*> nodes = NodesOf(head);
      const std::map<const void*, std::size_t> taken = ledger.live;
      const int live = Tracked::live;

      ledger.allocationsLeft = allocationFails ? 0 : -1;
      Tracked::failMoves = !allocationFails;
      if (allocationFails) {
        EXPECT_THROW(c.change(head, alloc), std::bad_alloc);
      } else {
        EXPECT_THROW(c.change(head, alloc), std::runtime_error);
      }
      ledger.allocationsLeft = -1;
      Tracked::failMoves = false;

      EXPECT_EQ(NodesOf(head), nodes);
      EXPECT_EQ(IdsOf(head), (std::vector<std::int64_t>{0, 1, 2, 3}));
      EXPECT_EQ(Tracked::live, live);
      EXPECT_EQ(ledger.live, taken) << "the failed node's storage was not given back";
      EXPECT_EQ(ledger.wrongFrees, 0);
    }
  }
}
#endif

// Add and Insert take an allocator of any value type, and nothing else.
template <class Arg>
concept AddsWith = requires(IntNode& node, const Arg& arg) {
  node.Add(1, arg);
  node.Insert(1, 1, arg);
};
static_assert(AddsWith<std::allocator<std::int64_t>> && AddsWith<std::allocator<char>>);
static_assert(AddsWith<CountingAllocator<int>>);
static_assert(!AddsWith<int> && !AddsWith<IntNode>);

// An allocator in all but ==, without which nothing can tell whether an
// owner's copy may free the nodes that another copy made: refused.
template <class T>
struct WithoutEquality {
  using value_type = T;
  T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* storage, std::size_t n) noexcept {
    std::allocator<T>().deallocate(storage, n);
  }
};
static_assert(linked::Allocator<CountingAllocator<int>> && linked::Allocator<std::allocator<int>>);
static_assert(!linked::Allocator<WithoutEquality<int>> && !AddsWith<WithoutEquality<int>>);

// The owner built with an allocator is deduced; the plain one keeps its name.
static_assert(std::same_as<decltype(ChainOwner(std::declval<IntNode&>(),
                                               std::declval<const std::allocator<int>&>())),
                           ChainOwner<std::int64_t, std::allocator<int>>>);
static_assert(
    std::same_as<decltype(ChainOwner(std::declval<IntNode&>())), ChainOwner<std::int64_t>>);
static_assert(
    !std::is_constructible_v<ChainOwner<std::int64_t>, IntNode&, const std::allocator<int>&>);

// The demonstration's script through std::allocator, run by the compiler:
// constant evaluation rejects a node freed the wrong way or never freed.
constexpr bool DemoScriptFromAnAllocatorAtCompileTime() {
  IntNode linkedList{12};
  const std::allocator<std::int64_t> alloc;
  const ChainOwner owner(linkedList, alloc);
  for (const std::int64_t newVal : {4, 7, 22, 65, 2, 3, 1}) {
    linkedList.Add(newVal, alloc);
  }
  linkedList.Insert(10, 4, alloc);
  linkedList.Insert(11, 5, alloc);
  constexpr std::array<std::int64_t, 10> expected{12, 4, 7, 22, 10, 11, 65, 2, 3, 1};
  std::size_t at = 0;
  for (const std::int64_t value : linkedList) {
    if (at == expected.size() || value != expected[at++]) {
      return false;
    }
  }
  return at == expected.size() && linkedList.Index(11) == 5;
}
static_assert(DemoScriptFromAnAllocatorAtCompileTime());

// A move-only element through an allocator, at compile time.
using linked_test::MoveOnly;

constexpr bool MoveOnlyFromAnAllocatorAtCompileTime() {
  Node<MoveOnly> head{MoveOnly(0)};
  const std::allocator<MoveOnly> alloc;
  const ChainOwner owner(head, alloc);
  head.Add(MoveOnly(2), alloc);
  head.Insert(MoveOnly(1), 1, alloc);
  return head.Index(MoveOnly(1)) == 1 && head.Index(MoveOnly(2)) == 2;
}
static_assert(MoveOnlyFromAnAllocatorAtCompileTime());

}  // namespace
