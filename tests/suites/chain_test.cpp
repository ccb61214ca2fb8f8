// SPDX-License-Identifier: MIT
// linked::Chain as a std::forward_list: a program written for forward_list
// that runs unchanged on it, an append and a size without a walk, its
// iterators and bounds, and its types, noexcept and constexpr, pinned at
// compile time. Each of the other chain_*_test.cpp files takes one side of
// the container: values and lifetimes, allocators, failures, operations;
// step-by-step agreement with forward_list is tests/model's.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <functional>
#include <iterator>
#include <memory>
#include <ranges>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "chain_fixture.hpp"
#include "counting_allocator.hpp"
#include "list/node.hpp"

namespace {

using linked::Chain;
using linked_test::Alloc;
using linked_test::ChainTest;
using linked_test::Counted;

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

// An allocator that can hand out ten objects at most.
template <class T>
struct TenAtMost : std::allocator<T> {
  TenAtMost() = default;
  template <class U>
  explicit(false) TenAtMost(const TenAtMost<U>& /*other*/) noexcept {}
  [[nodiscard]] std::size_t max_size() const noexcept { return 10; }
};

// it++ moves the iterator and returns where it was; max_size() is the node
// allocator's bound, or PTRDIFF_MAX if that is less, as forward_list's is.
TEST_F(ChainTest, IteratesAndBoundsItsSizeAsForwardList) {
  Chain<std::int64_t> chain{1, 2};
  auto it = chain.begin();
  EXPECT_EQ(*it++, 1);
  EXPECT_EQ(*it, 2);
  auto before = chain.cbefore_begin();
  EXPECT_EQ(before++, chain.cbefore_begin());
  EXPECT_EQ(before, chain.cbegin());
  EXPECT_EQ((Chain<std::int64_t, TenAtMost<std::int64_t>>().max_size()), 10U);
  EXPECT_LT(chain.max_size(), static_cast<std::size_t>(PTRDIFF_MAX))
      << "the node allocator bounds it more";
  // Where both libraries give forward_list the same bound, it is that.
  if constexpr (sizeof(void*) == 8) {
    EXPECT_EQ(chain.max_size(), std::forward_list<std::int64_t>().max_size());
  }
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
