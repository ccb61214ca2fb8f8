// SPDX-License-Identifier: MIT
// Node operations checked on the real links: every expectation names the node
// objects a chain should hold, not only their values. Walks use the std::
// algorithms on begin() and end(): libc++ 14 has the range concepts but not
// yet the std::ranges algorithms.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <climits>  // PTHREAD_STACK_MIN
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <ranges>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "list/node.hpp"
#include "move_only.hpp"
#include "nodes_of.hpp"

namespace {

using linked::ChainOwner;
using linked::Node;
using IntNode = Node<std::int64_t>;

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// The number of values from `node` to the end of its chain.
template <class T>
constexpr std::ptrdiff_t LengthOf(const Node<T>& node) {
  return std::distance(node.begin(), node.end());
}

// Whether the values from `node` to the end of its chain are `expected`.
template <class T, class U, std::size_t N>
constexpr bool Holds(const Node<T>& node, const std::array<U, N>& expected) {
  return std::equal(node.begin(), node.end(), expected.begin(), expected.end());
}

// A chain built with Add from `values`, freed with the fixture.
class OwnedHead {
 public:
  OwnedHead(std::initializer_list<std::int64_t> values) : head_{*values.begin()} {
    for (auto it = values.begin() + 1; it != values.end(); ++it) {
      head_.Add(*it);
    }
  }

  IntNode& head() { return head_; }
  std::vector<IntNode*> Nodes() { return NodesOf(head_); }
  std::vector<std::int64_t> Values() { return {head_.begin(), head_.end()}; }

 private:
  IntNode head_;
  ChainOwner<std::int64_t> owner_{head_};
};

TEST(GoToEndTest, ReturnsTheLastNodeItself) {
  for (const auto values : {std::initializer_list<std::int64_t>{12}, {12, 4}, {12, 4, 7, 22, 65}}) {
    OwnedHead chain(values);
    SCOPED_TRACE(testing::Message() << "chain of " << values.size());
    EXPECT_EQ(&chain.head().GoToEnd(), chain.Nodes().back());
    EXPECT_EQ(&std::as_const(chain.head()).GoToEnd(), chain.Nodes().back());
  }
}

TEST(AddTest, AppendsOneFreshNodeBehindTheLast) {
  OwnedHead chain({12});
  chain.head().Add(4);
  const std::vector<IntNode*> two = chain.Nodes();
  ASSERT_EQ(two.size(), 2U);
  EXPECT_EQ(two[0], &chain.head());
  EXPECT_EQ(two[1]->val, 4);
  EXPECT_EQ(two[1]->next, nullptr);

  chain.head().Add(7);
  const std::vector<IntNode*> three = chain.Nodes();
  ASSERT_EQ(three.size(), 3U);
  EXPECT_EQ(three[1], two[1]) << "existing nodes must stay where they are";
  EXPECT_EQ(three[2]->val, 7);
  EXPECT_EQ(three[2]->next, nullptr);
}

TEST(GoToPositionTest, StopsAtLenMinusOneOrTheLastNode) {
  struct Case {
    std::int64_t len;
    std::size_t expected;  // position of the node returned in a chain of 5
  };
  for (const Case c : {Case{kMin, 0},
                       {-1, 0},
                       {0, 0},
                       {1, 0},
                       {2, 1},
                       {4, 3},
                       {5, 4},
                       {6, 4},
                       {100, 4},
                       {kMax, 4}}) {
    SCOPED_TRACE(testing::Message() << "len " << c.len);
    OwnedHead chain({12, 4, 7, 22, 65});
    EXPECT_EQ(&chain.head().GoToPosition(c.len), chain.Nodes()[c.expected]);
    EXPECT_EQ(&std::as_const(chain.head()).GoToPosition(c.len), chain.Nodes()[c.expected]);
  }
}

TEST(InsertTest, LinksTheNewNodeInAtIndex) {
  struct Case {
    std::initializer_list<std::int64_t> before;
    std::int64_t index;
    std::vector<std::int64_t> after;
  };
  const Case cases[] = {
      {{12}, 1, {12, 99}},
      {{12}, 5, {12, 99}},
      {{12, 4, 7}, 1, {12, 99, 4, 7}},
      {{12, 4, 7}, 2, {12, 4, 99, 7}},
      {{12, 4, 7}, 3, {12, 4, 7, 99}},
      {{12, 4, 7}, 4, {12, 4, 7, 99}},
      {{12, 4, 7, 22, 65, 2, 3, 1}, 4, {12, 4, 7, 22, 99, 65, 2, 3, 1}},
      {{12, 4, 7, 22, 10, 65, 2, 3, 1}, 5, {12, 4, 7, 22, 10, 99, 65, 2, 3, 1}},
      {{12, 4, 7}, kMax, {12, 4, 7, 99}},
      // Positions below 1 count as 1: the head always keeps position 0.
      {{12, 4, 7}, 0, {12, 99, 4, 7}},
      {{12, 4, 7}, -1, {12, 99, 4, 7}},
      {{12, 4, 7}, kMin, {12, 99, 4, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "chain of " << c.before.size() << ", index " << c.index);
    OwnedHead chain(c.before);
    std::vector<IntNode*> nodes = chain.Nodes();

    chain.head().Insert(99, c.index);

    ASSERT_EQ(chain.Values(), c.after);
    // The new node sits between the old nodes that now surround it, and
    // every old node is still the same object.
    const std::size_t at = static_cast<std::size_t>(
        std::distance(c.after.begin(), std::find(c.after.begin() + 1, c.after.end(), 99)));
    IntNode* const inserted = chain.Nodes()[at];
    nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(at), inserted);
    EXPECT_EQ(chain.Nodes(), nodes);
    EXPECT_EQ(inserted->next, at + 1 < nodes.size() ? nodes[at + 1] : nullptr);
  }
}

TEST(IndexTest, FindsTheLowestPositionOrMinusOne) {
  struct Case {
    std::int64_t cmpVal;
    std::int64_t expected;
  };
  OwnedHead chain({12, 4, -7, 4, kMin, 11});
  for (const Case c : {Case{12, 0}, {4, 1}, {-7, 2}, {kMin, 4}, {11, 5}, {0, -1}, {kMax, -1}}) {
    SCOPED_TRACE(testing::Message() << "cmpVal " << c.cmpVal);
    EXPECT_EQ(chain.head().Index(c.cmpVal), c.expected);
  }
  EXPECT_EQ(IntNode{12}.Index(12), 0);
  EXPECT_EQ(IntNode{12}.Index(4), -1);
}

TEST(CopyTest, ACopySharesTheSuccessors) {
  OwnedHead chain({12, 4, 7});
  const IntNode copy = chain.head();
  EXPECT_EQ(copy.next, chain.head().next);
  EXPECT_EQ(copy.Index(7), 2);

  // What the head appends, the copy reaches as well.
  chain.head().Add(22);
  EXPECT_EQ(copy.Index(22), 3);
}

// Counts live instances, so that a leak or a double free shows as a count.
// While `failMoves` is set its move constructor throws, as a move that must
// allocate may; built without exceptions, it never fails.
struct Counted {
  static inline int live = 0;
#if __cpp_exceptions
  static inline bool failMoves = false;
#endif

  std::int64_t id;
  explicit Counted(std::int64_t value) : id(value) { ++live; }
  Counted(const Counted& other) : id(other.id) { ++live; }
  // NOLINTNEXTLINE(performance-noexcept-move-constructor,bugprone-exception-escape)
  Counted(Counted&& other) : id(other.id) {
#if __cpp_exceptions
    if (failMoves) {
      throw std::runtime_error("move failed");
    }
#endif
    ++live;
  }
  Counted& operator=(const Counted&) = default;
  ~Counted() { --live; }
  bool operator==(const Counted&) const = default;
};

// An owner frees its chain once, when it goes: a copy or a move of one would
// free it twice.
template <class Owner>
constexpr bool kStaysPut =
    !std::is_copy_constructible_v<Owner> && !std::is_move_constructible_v<Owner> &&
    !std::is_copy_assignable_v<Owner> && !std::is_move_assignable_v<Owner>;
static_assert(kStaysPut<ChainOwner<std::int64_t>> &&
              kStaysPut<ChainOwner<std::int64_t, std::allocator<std::int64_t>>>);

TEST(ChainOwnerTest, FreesEveryNodeOnceAndLeavesTheHeadAlone) {
  Node<Counted> head{Counted(0)};
  {
    const ChainOwner owner(head);
    for (std::int64_t i = 1; i <= 5; ++i) {
      head.Add(Counted(i));
    }
    head.Insert(Counted(6), 3);
    head.Insert(Counted(7), 100);
    EXPECT_EQ(Counted::live, 8);
  }
  EXPECT_EQ(Counted::live, 1) << "only the head is left";
  EXPECT_EQ(head.next, nullptr);
  EXPECT_EQ(head.val.id, 0);
}

// Frees the chain on a thread whose stack holds a few thousand frames at
// most: an owner that freed one node per level of recursion would overflow
// it long before the millionth node.
TEST(ChainOwnerTest, FreesAMillionNodesOnASmallStack) {
  struct Job {
    IntNode head{0};
    std::int64_t length = 0;
  } job;
  constexpr auto buildAndFree = [](void* arg) -> void* {
    Job& run = *static_cast<Job*>(arg);
    const ChainOwner owner(run.head);
    for (std::int64_t i = 1; i < 1'000'000; ++i) {
      run.head.Insert(i, 1);  // behind the head: no walk, so this stays fast
    }
    run.length = LengthOf(run.head);
    return nullptr;
  };

  // 64 KiB, or the least the system allows where that is more (128 KiB on
  // aarch64): still a tiny fraction of what a recursive free would need.
  // Windows' pthreads name no least size and take 64 KiB.
#ifdef PTHREAD_STACK_MIN
  const auto stackSize =
      std::max(std::size_t{64} * 1024, static_cast<std::size_t>(PTHREAD_STACK_MIN));
#else
  const std::size_t stackSize = std::size_t{64} * 1024;
#endif
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, stackSize), 0);
  pthread_t thread{};
  ASSERT_EQ(pthread_create(&thread, &attr, buildAndFree, &job), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);

  EXPECT_EQ(job.length, 1'000'000);
  EXPECT_EQ(job.head.next, nullptr);
}

// A failed Add or Insert leaves the chain exactly as it was: the same nodes,
// the same values, and nothing leaked or destroyed twice.
TEST(ExceptionSafetyTest, AFailedAddOrInsertKeepsTheChain) {
#if !__cpp_exceptions
  GTEST_SKIP() << "built without exceptions: no Add or Insert can fail";
#else
  struct Case {
    const char* name;
    void (*change)(Node<Counted>&);
  };
  const Case cases[] = {
      {"Add", [](Node<Counted>& head) { head.Add(Counted(9)); }},
      {"Insert at 1", [](Node<Counted>& head) { head.Insert(Counted(9), 1); }},
      {"Insert at 2", [](Node<Counted>& head) { head.Insert(Counted(9), 2); }},
      {"Insert past the end", [](Node<Counted>& head) { head.Insert(Counted(9), 100); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node<Counted> head{Counted(0)};
    const ChainOwner owner(head);
    for (std::int64_t i = 1; i <= 3; ++i) {
      head.Add(Counted(i));
    }
    const std::vector<Node<Counted>*> nodes = NodesOf(head);
    const int live = Counted::live;

    Counted::failMoves = true;
    EXPECT_THROW(c.change(head), std::runtime_error);
    Counted::failMoves = false;

    EXPECT_EQ(NodesOf(head), nodes);
    const std::array<std::int64_t, 4> ids{0, 1, 2, 3};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), ids.begin(), ids.end(),
                           [](const Counted& val, std::int64_t id) { return val.id == id; }));
    EXPECT_EQ(Counted::live, live);
  }
#endif
}

// Node takes any element type with ==, and names the missing == otherwise.
struct NoEquality {};
template <class T>
concept MakesNode = requires {
  typename Node<T>;
};
static_assert(MakesNode<std::int64_t> && MakesNode<Counted>);
static_assert(!MakesNode<NoEquality>);

// Index is noexcept exactly when comparing two elements, and reading the
// answer as bool, cannot throw.
struct ThrowingAnswer {
  struct Answer {
    bool value;
    operator bool() const noexcept(false) { return value; }
  };
  std::int64_t id;
  Answer operator==(const ThrowingAnswer& other) const noexcept { return {id == other.id}; }
  Answer operator!=(const ThrowingAnswer& other) const noexcept { return {id != other.id}; }
};
static_assert(noexcept(std::declval<const IntNode&>().Index(0)));
static_assert(!noexcept(std::declval<const Node<ThrowingAnswer>&>().Index(ThrowingAnswer{})));

// Every operation must move an element that can only be moved.
using linked_test::MoveOnly;

constexpr bool EveryOperationMovesOnly() {
  Node<MoveOnly> head{MoveOnly(0)};
  const ChainOwner owner(head);
  head.Add(MoveOnly(2));
  head.Insert(MoveOnly(1), 1);
  const Node<MoveOnly>& view = head;
  return head.GoToEnd().val.id == 2 && view.GoToEnd().val.id == 2 &&
         head.GoToPosition(2).val.id == 1 && view.GoToPosition(2).val.id == 1 &&
         head.Index(MoveOnly(2)) == 2 && LengthOf(view) == 3;
}
static_assert(EveryOperationMovesOnly());

// The demonstration's script, run by the compiler. Constant evaluation
// rejects undefined behaviour and any allocation left unfreed, so this also
// proves that the owner frees every node the script creates.
constexpr bool DemoScriptAtCompileTime() {
  IntNode linkedList{12};
  const ChainOwner owner(linkedList);
  for (const std::int64_t newVal : {4, 7, 22, 65, 2, 3, 1}) {
    linkedList.Add(newVal);
  }
  linkedList.Insert(10, 4);
  linkedList.Insert(11, 5);
  return Holds(linkedList, std::array{12, 4, 7, 22, 10, 11, 65, 2, 3, 1}) &&
         linkedList.Index(11) == 5;
}
static_assert(DemoScriptAtCompileTime());

// Walks on a const node hand back const nodes.
static_assert(std::same_as<decltype(std::declval<const IntNode&>().GoToEnd()), const IntNode&>);
static_assert(
    std::same_as<decltype(std::declval<const IntNode&>().GoToPosition(1)), const IntNode&>);

// A chain is a forward range over its values, read-only through a const node.
static_assert(std::ranges::forward_range<IntNode> && std::ranges::common_range<IntNode>);
static_assert(std::ranges::forward_range<const IntNode>);
static_assert(std::same_as<std::ranges::range_reference_t<IntNode>, std::int64_t&>);
static_assert(std::same_as<std::ranges::range_reference_t<const IntNode>, const std::int64_t&>);
static_assert(std::convertible_to<IntNode::iterator, IntNode::const_iterator>);
static_assert(!std::convertible_to<IntNode::const_iterator, IntNode::iterator>);

TEST(RangeTest, WalksTheValuesInTheNodesFromThisOneToTheLast) {
  OwnedHead chain({12, 4, 7, 22});
  const std::vector<IntNode*> nodes = chain.Nodes();

  // Each value is read in its node, not from a copy.
  std::vector<const std::int64_t*> seen;
  for (const std::int64_t& value : std::as_const(chain.head())) {
    seen.push_back(&value);
  }
  ASSERT_EQ(seen.size(), nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(seen[i], &nodes[i]->val) << "position " << i;
  }

  for (std::int64_t& value : chain.head()) {
    value *= 2;
  }
  EXPECT_EQ(chain.Values(), (std::vector<std::int64_t>{24, 8, 14, 44}));

  EXPECT_EQ(LengthOf(chain.head()), 4);
  EXPECT_EQ(&*std::find(chain.head().begin(), chain.head().end(), 14), &nodes[2]->val);
  EXPECT_EQ(std::find(chain.head().begin(), chain.head().end(), 99), chain.head().end());
  EXPECT_TRUE(Holds(*nodes[2], std::array{14, 44})) << "from the middle node";

  IntNode::iterator it = chain.head().begin();
  EXPECT_EQ(&*it++, &nodes[0]->val);
  EXPECT_EQ(&*it, &nodes[1]->val);
  EXPECT_EQ(std::next(it, 3), std::as_const(chain.head()).end());
}

// A walk that may write, handed on as a read-only one, goes on from the same
// node: checked in the middle, since at the end every walk is the same.
TEST(RangeTest, AWalkBecomesReadOnlyWhereItIs) {
  OwnedHead chain({12, 4, 7, 22});
  const std::vector<IntNode*> nodes = chain.Nodes();
  for (std::size_t at = 0; at < nodes.size(); ++at) {
    SCOPED_TRACE(testing::Message() << "position " << at);
    const IntNode::const_iterator readOnly =
        std::next(chain.head().begin(), static_cast<std::ptrdiff_t>(at));
    ASSERT_NE(readOnly, std::as_const(chain.head()).end());
    EXPECT_EQ(&*readOnly, &nodes[at]->val);
    EXPECT_EQ(std::distance(readOnly, std::as_const(chain.head()).end()),
              static_cast<std::ptrdiff_t>(nodes.size() - at));
  }
}

TEST(RangeTest, ACopyOfTheHeadWalksTheSameSuccessors) {
  OwnedHead chain({12, 4, 7});
  const IntNode copy = chain.head();
  EXPECT_TRUE(std::equal(copy.begin(), copy.end(), chain.head().begin(), chain.head().end()));
  EXPECT_EQ(&*std::next(copy.begin()), &chain.head().next->val);
}

// Runs random scripts of every operation against a std::vector of values and
// of node addresses, checking the whole chain after each step.
TEST(ModelTest, RandomScriptsMatchAVector) {
  std::mt19937_64 random(20261215);
  auto below = [&random](std::int64_t bound) {
    return std::uniform_int_distribution<std::int64_t>(0, bound - 1)(random);
  };

  for (int script = 0; script < 300; ++script) {
    SCOPED_TRACE(testing::Message() << "script " << script);
    IntNode head{below(8)};
    const ChainOwner owner(head);
    std::vector<std::int64_t> values{head.val};
    std::vector<IntNode*> nodes{&head};
    const auto size = [&values] { return static_cast<std::int64_t>(values.size()); };

    for (int step = 0; step < 40; ++step) {
      const std::int64_t value = below(8);  // a small range makes duplicates
      const std::int64_t position = below(size() + 4) - 2;
      switch (below(5)) {
        case 0:
          head.Add(value);
          values.push_back(value);
          nodes.push_back(&head.GoToEnd());
          break;
        case 1: {
          head.Insert(value, position);
          const auto at = static_cast<std::size_t>(std::clamp<std::int64_t>(position, 1, size()));
          values.insert(values.begin() + static_cast<std::ptrdiff_t>(at), value);
          nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(at), nodes[at - 1]->next);
          break;
        }
        case 2: {
          const auto found = std::find(values.begin(), values.end(), value);
          EXPECT_EQ(head.Index(value), found == values.end() ? -1 : found - values.begin());
          break;
        }
        case 3:
          EXPECT_EQ(&head.GoToPosition(position),
                    nodes[static_cast<std::size_t>(
                        std::clamp<std::int64_t>(position - 1, 0, size() - 1))]);
          break;
        default:
          EXPECT_EQ(&head.GoToEnd(), nodes.back());
          break;
      }
      ASSERT_EQ(std::vector(head.begin(), head.end()), values) << "after step " << step;
      ASSERT_EQ(NodesOf(head), nodes) << "after step " << step;
    }
  }
}

}  // namespace
