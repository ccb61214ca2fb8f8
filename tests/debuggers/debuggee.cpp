// SPDX-License-Identifier: MIT
// What the debugger tests look at: every kind of chain and iterator that
// the printers show, sound and broken, held in main's variables while the
// program stands in Inspect(). The sessions print them by these names.
#include <bit>
#include <memory_resource>
#include <string>

#include "list/node.hpp"

// In a unit of its own, so that the program holds the list from two units.
void OtherUnit();

namespace {

using ChainLink = linked::detail::ChainLink<void*>;

// The link of the node an iterator is at, through the one pointer that the
// iterator holds, so that a test can break a chain as memory errors do.
template <class Iterator>
ChainLink* LinkOf(Iterator position) {
  return std::bit_cast<ChainLink*>(position);
}

// A chain that no variable of main holds itself, as one on the heap.
struct Holder {
  linked::Chain<int> chain;
};

}  // namespace

// Where the debugger stops: its caller holds everything it prints.
// NOLINTNEXTLINE(misc-use-anonymous-namespace): found by name from the session
[[gnu::noinline]] void Inspect() { asm volatile(""); }

int main() {
  const linked::Chain<int> empty;
  linked::Chain<int> ints{12, 4, 7};
  const std::string greeting = "hello";
  const linked::Chain<std::string> words{greeting, "world"};
  std::pmr::monotonic_buffer_resource arena;
  const linked::Chain<int, std::pmr::polymorphic_allocator<int>> pooled({1, 2, 3}, &arena);
  linked::Chain<int> tens;
  for (int val = 0; val < 10; ++val) {
    tens.push_back(val);
  }

  linked::Node<int> head{12};
  const linked::ChainOwner owner(head);
  head.Add(4);
  head.Add(7);

  const auto at = std::next(ints.begin());
  const auto end = ints.end();
  const auto before = ints.before_begin();
  const auto word = std::next(words.cbegin());
  Holder held{{5, 6}};
  const Holder heldEmpty;
  const auto heldBefore = held.chain.before_begin();
  const auto heldEmptyBefore = heldEmpty.chain.cbefore_begin();
  const auto nodeAt = std::next(head.begin());
  const auto nodeEnd = head.end();

  // A cycle and a link into unreadable memory, in a Node chain and in a
  // Chain, put back before the chains are freed.
  linked::Node<int> first{1};
  linked::Node<int> second{2};
  linked::Node<int> third{3};
  first.next = &second;
  second.next = &third;
  third.next = &second;
  linked::Node<int> dangling{1};
  // NOLINTNEXTLINE(performance-no-int-to-ptr): an address nothing is mapped at
  auto* const nowhere = reinterpret_cast<ChainLink*>(0x10);
  dangling.next = reinterpret_cast<linked::Node<int>*>(nowhere);
  linked::Chain<int> cycled{1, 2, 3};
  ChainLink* const cycledSecond = LinkOf(std::next(cycled.begin()));
  ChainLink* const cycledThird = cycledSecond->next;
  cycledSecond->next = LinkOf(cycled.begin());
  linked::Chain<int> broken{1, 2};
  ChainLink* const brokenFirst = LinkOf(broken.begin());
  ChainLink* const brokenSecond = brokenFirst->next;
  brokenFirst->next = nowhere;

  OtherUnit();
  Inspect();

  cycledSecond->next = cycledThird;
  brokenFirst->next = brokenSecond;
  dangling.next = nullptr;
  return at == end || before == end || word == words.end() || heldBefore == held.chain.end() ||
                 heldEmptyBefore == heldEmpty.chain.end() || nodeAt == nodeEnd ||
                 empty.size() + pooled.size() != 3 || first.val + dangling.val != 2
             ? 1
             : 0;
}
