// SPDX-License-Identifier: MIT
// linked::Chain, a chain as a value: returned from a function, kept in a
// vector that grows, copied deep, moved without allocating, assigned both
// ways, its allocator handed on as the standard containers hand theirs, and
// a copy that fails half-way leaving nothing behind. Every test ends with no
// element alive, so that a node leaked or freed twice fails it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <ranges>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "counting_allocator.hpp"
#include "list/node.hpp"
#include "nodes_of.hpp"

namespace {

using linked::Chain;
using linked::ChainOwner;
using linked::Node;

// Counts live instances. A copy throws once `copiesLeft` more copies have
// been made (negative: never), as a copy that must allocate may; a move
// never throws, and leaves -1 behind so that a test can tell it from a copy.
struct Counted {
  static inline int live = 0;
  static inline int copiesLeft = -1;

  std::int64_t id;
  explicit Counted(std::int64_t value) : id(value) { ++live; }
  Counted(const Counted& other) : id(other.id) {
#if __cpp_exceptions
    if (copiesLeft == 0) {
      throw std::runtime_error("copy failed");
    }
#endif
    if (copiesLeft > 0) {
      --copiesLeft;
    }
    ++live;
  }
  Counted(Counted&& other) noexcept : id(std::exchange(other.id, -1)) { ++live; }
  Counted& operator=(const Counted&) = default;
  Counted& operator=(Counted&& other) noexcept {
    id = std::exchange(other.id, -1);
    return *this;
  }
  ~Counted() { --live; }
  bool operator==(const Counted&) const = default;
};

// Moves, and never copies; counted through its member.
struct MoveOnly {
  Counted counted;
  explicit MoveOnly(std::int64_t id) : counted(id) {}
  MoveOnly(MoveOnly&&) noexcept = default;
  MoveOnly& operator=(MoveOnly&&) noexcept = default;
  bool operator==(const MoveOnly&) const = default;
};

// Every test starts and must end with no element alive.
class ChainTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Counted::live, 0); }
  void TearDown() override {
    Counted::copiesLeft = -1;
    EXPECT_EQ(Counted::live, 0) << "elements leaked, or destroyed twice";
    Counted::live = 0;
  }
};
using ChainCopyTest = ChainTest;
using ChainMoveTest = ChainTest;
using ChainAssignmentTest = ChainTest;
using ChainAllocatorTest = ChainTest;
using ChainFailureTest = ChainTest;

using Alloc = CountingAllocator<Counted>;
using PropagatingAlloc = CountingAllocator<Counted, std::true_type>;

// A chain of `length` values with the ids first, first + 1, ..., its nodes
// from `alloc` when one is given.
template <class... Allocs>
auto Numbered(std::int64_t first, std::int64_t length, const Allocs&... alloc) {
  Chain chain(Counted{first}, alloc...);
  for (std::int64_t id = first + 1; id < first + length; ++id) {
    chain.Add(Counted{id});
  }
  return chain;
}

template <class Elem, class... Allocs>
std::vector<std::int64_t> IdsOf(const Chain<Elem, Allocs...>& chain) {
  std::vector<std::int64_t> ids;
  for (const Elem& elem : chain) {
    if constexpr (std::same_as<Elem, MoveOnly>) {
      ids.push_back(elem.counted.id);
    } else {
      ids.push_back(elem.id);
    }
  }
  return ids;
}

std::vector<std::int64_t> Ids(std::int64_t first, std::int64_t length) {
  std::vector<std::int64_t> ids(static_cast<std::size_t>(length));
  for (std::int64_t& id : ids) {
    id = first++;
  }
  return ids;
}

// The nodes behind a chain's head, which the chain owns.
template <class Elem, class... Allocs>
std::vector<Node<Elem>*> Behind(Chain<Elem, Allocs...>& chain) {
  std::vector<Node<Elem>*> nodes = NodesOf(chain.head());
  nodes.erase(nodes.begin());
  return nodes;
}

// What a ledger's `live` is when the given chains hold every node taken from
// it: each node behind each head, one node's size apiece.
template <class... Chains>
std::map<const void*, std::size_t> Holding(Chains&... chains) {
  std::map<const void*, std::size_t> nodes;
  for (const std::vector<Node<Counted>*>& behind : {Behind(chains)...}) {
    for (const Node<Counted>* node : behind) {
      nodes.emplace(node, sizeof(Node<Counted>));
    }
  }
  return nodes;
}

bool SharesANode(const std::vector<Node<Counted>*>& some,
                 const std::vector<Node<Counted>*>& others) {
  return std::find_first_of(some.begin(), some.end(), others.begin(), others.end()) != some.end();
}

const std::vector<std::int64_t> kDemoResult{12, 4, 7, 22, 10, 11, 65, 2, 3, 1};

// The demonstration's script through the chain's own Add and Insert.
template <class ChainT>
constexpr void RunDemoScript(ChainT& linkedList) {
  for (const std::int64_t newVal : {4, 7, 22, 65, 2, 3, 1}) {
    linkedList.Add(newVal);
  }
  linkedList.Insert(10, 4);
  linkedList.Insert(11, 5);
}

TEST_F(ChainTest, AddAndInsertWorkAsOnANode) {
  Chain<std::int64_t> plain(12);
  RunDemoScript(plain);
  EXPECT_EQ(std::vector(plain.begin(), plain.end()), kDemoResult);
  EXPECT_EQ(plain.head().Index(11), 5);
  EXPECT_EQ(&plain.head().GoToEnd(), NodesOf(plain.head()).back());
}

TEST_F(ChainAllocatorTest, EveryNodeComesFromTheAllocatorAndGoesBackToIt) {
  Ledger ledger;
  {
    // Any value type will do: the chain rebinds to Node.
    Chain<std::int64_t, CountingAllocator<char>> linkedList(12, CountingAllocator<char>(ledger));
    RunDemoScript(linkedList);
    ASSERT_EQ(std::vector(linkedList.begin(), linkedList.end()), kDemoResult);

    std::map<const void*, std::size_t> behindHead;
    for (const Node<std::int64_t>* node : Behind(linkedList)) {
      behindHead.emplace(node, sizeof(Node<std::int64_t>));
    }
    EXPECT_EQ(ledger.live, behindHead) << "the head is never allocated, every other node is";
    EXPECT_EQ(ledger.constructs, 9) << "nodes are built through the allocator's construct";
  }
  EXPECT_TRUE(ledger.live.empty()) << ledger.live.size() << " nodes never given back";
  EXPECT_EQ(ledger.deallocations, 9);
  EXPECT_EQ(ledger.wrongFrees, 0) << "given back with another size, or not ours";
  EXPECT_EQ(ledger.destroys, 9) << "nodes are destroyed through the allocator's destroy";
}

// Builds two chains and returns one of them, so that the return moves
// instead of building the chain in the caller's place.
Chain<Counted> EitherChain(bool longer) {
  Chain<Counted> shorter = Numbered(0, 2);
  Chain<Counted> longerOne = Numbered(10, 4);
  if (longer) {
    return longerOne;
  }
  return shorter;
}

TEST_F(ChainTest, LeavesTheFunctionThatBuiltIt) {
  Chain<Counted> chain = EitherChain(true);
  EXPECT_EQ(IdsOf(chain), Ids(10, 4));
  EXPECT_EQ(Counted::live, 4) << "the other chain is freed, this one is not";
  chain.Add(Counted{14});
  EXPECT_EQ(chain.head().Index(Counted{14}), 4);
}

TEST_F(ChainTest, KeepsItsNodesInAVectorThatGrows) {
  std::vector<Chain<Counted>> chains;
  std::vector<std::vector<Node<Counted>*>> behind;
  for (std::int64_t i = 0; i < 20; ++i) {
    chains.push_back(Numbered(100 * i, 3));
    behind.push_back(Behind(chains.back()));
  }
  // Erasing moves every chain behind the gap down by assignment.
  chains.erase(chains.begin() + 5);
  behind.erase(behind.begin() + 5);

  ASSERT_EQ(chains.size(), 19U);
  for (std::size_t at = 0; at < chains.size(); ++at) {
    SCOPED_TRACE(testing::Message() << "chain " << at);
    const std::int64_t first = 100 * static_cast<std::int64_t>(at < 5 ? at : at + 1);
    EXPECT_EQ(IdsOf(chains[at]), Ids(first, 3));
    EXPECT_EQ(Behind(chains[at]), behind[at]) << "the nodes behind the head moved";
  }
  EXPECT_EQ(Counted::live, 19 * 3);
}

TEST_F(ChainCopyTest, MakesNewNodesWithEqualValuesAndSharesNone) {
  for (const std::int64_t length : {1, 2, 5}) {
    SCOPED_TRACE(testing::Message() << "chain of " << length);
    Chain<Counted> original = Numbered(0, length);
    const std::vector<Node<Counted>*> nodes = NodesOf(original.head());
    {
      Chain<Counted> copy(original);
      EXPECT_EQ(IdsOf(copy), Ids(0, length));
      EXPECT_FALSE(SharesANode(NodesOf(copy.head()), nodes));
      EXPECT_EQ(Counted::live, 2 * length);

      // Changing the copy leaves the original as it was.
      copy.Add(Counted{8});
      copy.Insert(Counted{9}, 1);
      for (Counted& elem : copy) {
        elem.id += 100;
      }
      EXPECT_EQ(IdsOf(original), Ids(0, length));
      EXPECT_EQ(NodesOf(original.head()), nodes);
    }
    EXPECT_EQ(IdsOf(original), Ids(0, length)) << "freeing the copy touched the original";
    EXPECT_EQ(Counted::live, length);
  }
}

TEST_F(ChainMoveTest, TakesTheNodesAndAllocatesNothing) {
  Ledger ledger;
  {
    Chain<Counted, Alloc> source = Numbered(0, 4, Alloc(ledger));
    const std::vector<Node<Counted>*> nodes = Behind(source);
    const int allocations = ledger.allocations;

    Chain<Counted, Alloc> target(std::move(source));
    EXPECT_EQ(Behind(target), nodes);
    EXPECT_EQ(IdsOf(target), Ids(0, 4));
    EXPECT_EQ(ledger.allocations, allocations);
    EXPECT_EQ(Counted::live, 5) << "the four values and the source's moved-from head";

    // The source is a chain of one that still works.
    EXPECT_EQ(source.head().next, nullptr);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(source.head().val.id, -1) << "the head value was copied, not moved";
    source.Add(Counted{7});
    EXPECT_EQ(ledger.live, Holding(source, target));
  }
  EXPECT_TRUE(ledger.live.empty());
  EXPECT_EQ(ledger.wrongFrees, 0);
}

// Copy and move assignment, into a chain of one and into a longer one, and
// from a chain of one.
TEST_F(ChainAssignmentTest, FreesWhatTheTargetHeldAndTakesTheSourcesValues) {
  struct Case {
    std::int64_t sourceLength;
    std::int64_t targetLength;
  };
  for (const bool move : {false, true}) {
    for (const Case c : {Case{3, 1}, {3, 5}, {5, 3}, {1, 4}, {1, 1}}) {
      SCOPED_TRACE(testing::Message() << (move ? "move" : "copy") << " assignment of "
                                      << c.sourceLength << " into " << c.targetLength);
      // One ledger: the allocators are equal, and a move takes the nodes.
      Ledger ledger;
      const Alloc alloc(ledger);
      Chain<Counted, Alloc> source = Numbered(0, c.sourceLength, alloc);
      Chain<Counted, Alloc> target = Numbered(100, c.targetLength, alloc);
      const std::vector<Node<Counted>*> sourceNodes = NodesOf(source.head());
      const std::vector<Node<Counted>*> sourceBehind = Behind(source);
      const Node<Counted>* const targetHead = &target.head();
      const int allocations = ledger.allocations;

      if (move) {
        target = std::move(source);
        EXPECT_EQ(Behind(target), sourceBehind) << "a move takes the nodes";
        EXPECT_EQ(ledger.allocations, allocations);
        EXPECT_EQ(source.head().next, nullptr);  // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(Counted::live, c.sourceLength + 1);
      } else {
        target = source;
        EXPECT_EQ(IdsOf(source), Ids(0, c.sourceLength));
        EXPECT_EQ(NodesOf(source.head()), sourceNodes);
        EXPECT_FALSE(SharesANode(NodesOf(target.head()), sourceNodes));
        EXPECT_EQ(Counted::live, 2 * c.sourceLength);
      }
      EXPECT_EQ(&target.head(), targetHead);
      EXPECT_EQ(IdsOf(target), Ids(0, c.sourceLength));
      EXPECT_EQ(ledger.live, Holding(source, target)) << "the target's old nodes were not freed";
      EXPECT_EQ(ledger.wrongFrees, 0);
    }
  }
}

TEST_F(ChainAssignmentTest, ToItselfChangesNothing) {
  Chain<Counted> chain = Numbered(0, 4);
  const std::vector<Node<Counted>*> nodes = NodesOf(chain.head());
  // Through a reference, as self-assignment happens in real code.
  Chain<Counted>& same = chain;
  chain = same;
  EXPECT_EQ(NodesOf(chain.head()), nodes);
  EXPECT_EQ(IdsOf(chain), Ids(0, 4));
  chain = std::move(same);
  EXPECT_EQ(NodesOf(chain.head()), nodes);
  EXPECT_EQ(IdsOf(chain), Ids(0, 4));
  EXPECT_EQ(Counted::live, 4);
}

TEST_F(ChainAllocatorTest, ACopyTakesTheAllocatorThatSelectOnCopyConstructionGives) {
  Ledger ledger;
  Ledger copies;
  ledger.copies = &copies;
  {
    Chain<Counted, Alloc> original = Numbered(0, 4, Alloc(ledger));
    Chain<Counted, Alloc> copy(original);
    copy.Add(Counted{4});
    EXPECT_EQ(ledger.live, Holding(original));
    EXPECT_EQ(copies.live, Holding(copy));
  }
  EXPECT_TRUE(ledger.live.empty());
  EXPECT_TRUE(copies.live.empty());
  EXPECT_EQ(ledger.wrongFrees + copies.wrongFrees, 0);
}

// Where the nodes of an assigned chain come from, and where its later nodes
// come from, for an allocator that is handed on and one that is not, whose
// source and target draw on ledgers of their own.
template <class AllocT>
void CheckAssignmentBetweenLedgers(bool move) {
  constexpr bool kPropagates = AllocT::propagate_on_container_copy_assignment::value;
  SCOPED_TRACE(testing::Message() << (move ? "move" : "copy") << " assignment, allocator "
                                  << (kPropagates ? "handed on" : "kept"));
  Ledger sourceLedger;
  Ledger targetLedger;
  {
    Chain<Counted, AllocT> source = Numbered(0, 3, AllocT(sourceLedger));
    Chain<Counted, AllocT> target = Numbered(100, 5, AllocT(targetLedger));
    const std::vector<Node<Counted>*> sourceNodes = Behind(source);
    if (move) {
      // The values move, even where the nodes cannot: no copy is made.
      Counted::copiesLeft = 0;
      target = std::move(source);
      Counted::copiesLeft = -1;
      EXPECT_EQ(source.head().next, nullptr);  // NOLINT(bugprone-use-after-move)
      EXPECT_EQ(Behind(target) == sourceNodes, kPropagates) << "the nodes move with the allocator";
    } else {
      target = source;
    }
    target.Add(Counted{3});
    EXPECT_EQ(IdsOf(target), Ids(0, 4));
    if (kPropagates) {
      EXPECT_TRUE(targetLedger.live.empty()) << "the old nodes go back where they came from";
      EXPECT_EQ(sourceLedger.live, Holding(source, target));
    } else {
      EXPECT_EQ(targetLedger.live, Holding(target));
      EXPECT_EQ(sourceLedger.live, Holding(source));
    }
  }
  EXPECT_TRUE(sourceLedger.live.empty());
  EXPECT_TRUE(targetLedger.live.empty());
  EXPECT_EQ(sourceLedger.wrongFrees + targetLedger.wrongFrees, 0);
}

TEST_F(ChainAllocatorTest, AssignmentHandsTheAllocatorOnAsTheStandardContainersDo) {
  for (const bool move : {false, true}) {
    CheckAssignmentBetweenLedgers<Alloc>(move);
    CheckAssignmentBetweenLedgers<PropagatingAlloc>(move);
  }
}

TEST_F(ChainTest, HoldsMoveOnlyElements) {
  Ledger ledger;
  Ledger otherLedger;
  {
    Chain<MoveOnly> plain(MoveOnly(0));
    plain.Add(MoveOnly(2));
    plain.Insert(MoveOnly(1), 1);
    Chain<MoveOnly> moved(std::move(plain));
    plain = std::move(moved);
    EXPECT_EQ(IdsOf(plain), Ids(0, 3));

    // Between unequal allocators each value moves into a new node.
    using MoveOnlyAlloc = CountingAllocator<MoveOnly>;
    Chain<MoveOnly, MoveOnlyAlloc> source(MoveOnly(0), MoveOnlyAlloc(ledger));
    source.Add(MoveOnly(1));
    source.Add(MoveOnly(2));
    Chain<MoveOnly, MoveOnlyAlloc> target(MoveOnly(9), MoveOnlyAlloc(otherLedger));
    target = std::move(source);
    EXPECT_EQ(IdsOf(target), Ids(0, 3));
    EXPECT_TRUE(ledger.live.empty());
    EXPECT_EQ(Counted::live, 3 + 1 + 1 + 3) << "two chains of three, two moved-from heads";
  }
  EXPECT_TRUE(otherLedger.live.empty());
}

#if __cpp_exceptions
// A copy that fails half-way, because an allocation or a value's copy
// throws, leaves no node and no value behind, and the target of an
// assignment as it was. So does a move between unequal allocators whose
// allocation fails.
TEST_F(ChainFailureTest, ACopyThatThrowsLeavesNothingBehind) {
  enum class Change { kCopy, kCopyAssign, kMoveAssign };
  struct Case {
    const char* name;
    Change change;
    std::int64_t targetLength;
  };
  const Case changes[] = {
      {"copy", Change::kCopy, 1},
      {"copy assignment into a chain of one", Change::kCopyAssign, 1},
      {"copy assignment into a longer chain", Change::kCopyAssign, 5},
      {"move assignment into a chain of one", Change::kMoveAssign, 1},
      {"move assignment into a longer chain", Change::kMoveAssign, 5},
  };
  for (const Case c : changes) {
    // Fails the first, the middle or the last of the three new nodes, or the
    // copy of the first, the second or the last value.
    for (const int failAt : {0, 1, 2, 3}) {
      for (const bool allocationFails : {true, false}) {
        if ((failAt == 3 && allocationFails) ||
            (!allocationFails && c.change == Change::kMoveAssign)) {
          continue;  // three allocations; a move copies no value
        }
        SCOPED_TRACE(testing::Message()
                     << c.name << ", " << (allocationFails ? "allocation " : "copy ") << failAt
                     << " throws");
        Ledger sourceLedger;
        Ledger targetLedger;
        Chain<Counted, Alloc> source = Numbered(0, 4, Alloc(sourceLedger));
        Chain<Counted, Alloc> target = Numbered(100, c.targetLength, Alloc(targetLedger));
        const std::vector<Node<Counted>*> sourceNodes = NodesOf(source.head());
        const std::vector<Node<Counted>*> targetNodes = NodesOf(target.head());
        const std::map<const void*, std::size_t> sourceTaken = sourceLedger.live;
        const std::map<const void*, std::size_t> targetTaken = targetLedger.live;
        const int live = Counted::live;

        if (allocationFails) {
          sourceLedger.allocationsLeft = targetLedger.allocationsLeft = failAt;
        } else {
          Counted::copiesLeft = failAt;
        }
        const auto run = [&] {
          switch (c.change) {
            case Change::kCopy: {
              // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy is the test
              const Chain<Counted, Alloc> copy(source);
              break;
            }
            case Change::kCopyAssign:
              target = source;
              break;
            case Change::kMoveAssign:
              target = std::move(source);
              break;
          }
        };
        if (allocationFails) {
          EXPECT_THROW(run(), std::bad_alloc);
        } else {
          EXPECT_THROW(run(), std::runtime_error);
        }
        sourceLedger.allocationsLeft = targetLedger.allocationsLeft = Counted::copiesLeft = -1;

        EXPECT_EQ(Counted::live, live);
        EXPECT_EQ(sourceLedger.live, sourceTaken) << "nodes left behind";
        EXPECT_EQ(targetLedger.live, targetTaken) << "nodes left behind";
        EXPECT_EQ(NodesOf(target.head()), targetNodes);
        EXPECT_EQ(IdsOf(target), Ids(100, c.targetLength));
        if (c.change != Change::kMoveAssign) {
          EXPECT_EQ(NodesOf(source.head()), sourceNodes);
          EXPECT_EQ(IdsOf(source), Ids(0, 4));
        }
      }
    }
  }
}
#else
TEST_F(ChainFailureTest, ACopyThatThrowsLeavesNothingBehind) {
  GTEST_SKIP() << "built without exceptions: no copy can fail";
}
#endif

// Neither owner of a head that stays in one scope can be copied or moved: a
// copy would free every node twice, and a move would leave one of them
// holding a head that another frees.
template <class Owner>
constexpr bool kStaysPut =
    !std::is_copy_constructible_v<Owner> && !std::is_move_constructible_v<Owner> &&
    !std::is_copy_assignable_v<Owner> && !std::is_move_assignable_v<Owner>;
static_assert(kStaysPut<ChainOwner<std::int64_t>>);
static_assert(kStaysPut<ChainOwner<std::int64_t, std::allocator<std::int64_t>>>);
static_assert(kStaysPut<ChainOwner<Counted, Alloc>>);

// A Chain copies, and moves without throwing; move assignment is noexcept
// exactly where a standard container's is.
template <class ChainT>
constexpr bool kCopiesAndMoves =
    std::is_copy_constructible_v<ChainT>&& std::is_copy_assignable_v<ChainT>&&
        std::is_nothrow_move_constructible_v<ChainT>&& std::is_move_assignable_v<ChainT>;
static_assert(kCopiesAndMoves<Chain<std::int64_t>> && kCopiesAndMoves<Chain<Counted>>);
static_assert(kCopiesAndMoves<Chain<std::int64_t, std::allocator<std::int64_t>>>);
static_assert(kCopiesAndMoves<Chain<Counted, Alloc>> &&
              kCopiesAndMoves<Chain<Counted, PropagatingAlloc>>);
static_assert(std::is_nothrow_move_assignable_v<Chain<std::int64_t>>);
template <class AllocT>
constexpr bool kMoveAssignsAsAVectorDoes =
    std::is_nothrow_move_assignable_v<Chain<std::int64_t, AllocT>> ==
    std::is_nothrow_move_assignable_v<std::vector<std::int64_t, AllocT>>;
static_assert(std::is_nothrow_move_assignable_v<Chain<std::int64_t, std::allocator<std::int64_t>>>);
static_assert(
    !std::is_nothrow_move_assignable_v<Chain<std::int64_t, CountingAllocator<std::int64_t>>>);
static_assert(kMoveAssignsAsAVectorDoes<std::allocator<std::int64_t>> &&
              kMoveAssignsAsAVectorDoes<CountingAllocator<std::int64_t>> &&
              kMoveAssignsAsAVectorDoes<CountingAllocator<std::int64_t, std::true_type>>);

// A plain chain, or one from a stateless allocator, is no bigger than its head.
static_assert(sizeof(Chain<std::int64_t>) == sizeof(Node<std::int64_t>));
static_assert(sizeof(Chain<std::int64_t, std::allocator<std::int64_t>>) ==
              sizeof(Node<std::int64_t>));

// A chain of a move-only type moves but does not copy.
static_assert(std::is_nothrow_move_constructible_v<Chain<MoveOnly>> &&
              std::is_nothrow_move_assignable_v<Chain<MoveOnly>>);
static_assert(!std::is_copy_constructible_v<Chain<MoveOnly>> &&
              !std::is_copy_assignable_v<Chain<MoveOnly>>);

// The chain is deduced from the head value, and from the allocator.
static_assert(std::same_as<decltype(Chain(std::int64_t{12})), Chain<std::int64_t>>);
static_assert(std::same_as<decltype(Chain(std::int64_t{12}, std::allocator<int>())),
                           Chain<std::int64_t, std::allocator<int>>>);

// The head, and the values, read-only through a const chain.
static_assert(std::same_as<decltype(std::declval<Chain<int>&>().head()), Node<int>&>);
static_assert(std::same_as<decltype(std::declval<const Chain<int>&>().head()), const Node<int>&>);
static_assert(std::ranges::forward_range<Chain<int>> &&
              std::ranges::forward_range<const Chain<int>>);
static_assert(std::same_as<std::ranges::range_reference_t<Chain<int>>, int&>);
static_assert(std::same_as<std::ranges::range_reference_t<const Chain<int>>, const int&>);

// Builds, copies, moves, assigns and destroys chains during constant
// evaluation, which rejects a node never freed, freed twice or freed the
// wrong way.
template <class... Allocs>
constexpr bool EveryWayAtCompileTime(const Allocs&... alloc) {
  Chain<std::int64_t, Allocs...> linkedList(12, alloc...);
  RunDemoScript(linkedList);
  Chain copy(linkedList);
  Chain moved(std::move(copy));
  // Both assignments replace nodes, which must be freed.
  Chain<std::int64_t, Allocs...> assigned(0, alloc...);
  assigned.Add(1);
  assigned = moved;
  copy.Add(5);  // NOLINT(bugprone-use-after-move): a moved-from chain is a chain of one
  copy = std::move(moved);
  copy.Add(99);
  const bool leftOne = moved.head().next == nullptr;  // NOLINT(bugprone-use-after-move)
  constexpr std::array<std::int64_t, 10> expected{12, 4, 7, 22, 10, 11, 65, 2, 3, 1};
  return std::equal(linkedList.begin(), linkedList.end(), expected.begin(), expected.end()) &&
         std::equal(assigned.begin(), assigned.end(), expected.begin(), expected.end()) &&
         copy.head().Index(99) == 10 && leftOne;
}
static_assert(EveryWayAtCompileTime());
static_assert(EveryWayAtCompileTime(std::allocator<std::int64_t>()));

}  // namespace
