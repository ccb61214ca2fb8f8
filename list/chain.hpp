// SPDX-License-Identifier: MIT
// linked::Chain: a sequence container that owns its nodes, with every member
// of std::forward_list and its guarantees, and what forward_list lacks: an
// append in constant time, an exact size(), and the list's own operations
// (Add, Insert, Index, GoToEnd, GoToPosition and the dump). Included by
// list/node.hpp; include that.
//
// Rules of use:
// - The Chain allocates, links and frees every node itself, each node through
//   its allocator. Nothing it hands out reaches a link: iterators and
//   references reach values only, so no node can enter a chain from outside
//   or leave it unnoticed.
// - Iterators and references stay valid until their element is erased, as
//   in a forward_list: no member moves a node to another address, and
//   splice_after, merge, sort and reverse relink nodes without copying,
//   moving or allocating an element. A moved-from chain is empty.
// - Nothing is locked: no member may run while another changes the chain.
//
// A chain keeps its size and its last node beside the link to its first
// node, and every member that relinks updates them, so size(), push_back()
// and GoToEnd() walk nothing. The layers below: the node, the head and the
// iterator (list/detail/chain_node.hpp), the relinking
// (list/detail/link_algorithms.hpp), and the allocator
// (list/detail/chain_base.hpp).
#ifndef LINKED_LIST_CHAIN_HPP_
#define LINKED_LIST_CHAIN_HPP_

#include "list/detail/require_cxx20.hpp"

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <type_traits>
#include <utility>
#include <version>

#include "list/detail/chain_base.hpp"
#include "list/detail/chain_node.hpp"
#include "list/detail/checks.hpp"
#include "list/detail/node_lines.hpp"
#include "list/detail/node_walks.hpp"
#include "list/detail/standard_parts.hpp"
#include "list/node_allocation.hpp"
#include "list/printable.hpp"

// linked::pmr::Chain, wherever the library has <memory_resource>. That
// header would more than double what every unit that includes the list
// compiles; <forward_list> is a quarter of it, and declares
// std::pmr::polymorphic_allocator, which its own std::pmr::forward_list
// names. libc++ 14 has only <experimental/memory_resource>, and no alias.
#if defined(__cpp_lib_memory_resource)
#include <forward_list>
#define LINKED_CHAIN_HAS_PMR 1
#else
#define LINKED_CHAIN_HAS_PMR 0
#endif

namespace linked {

// Selects the constructor and the members that take a whole range, as
// C++23's std::from_range does for the standard containers:
// `Chain<int> chain(linked::from_range, values)`.
struct from_range_t {
  explicit from_range_t() = default;
};
inline constexpr from_range_t from_range{};

namespace detail {

// An input iterator as the standard containers' iterator-pair members take
// one: by its category, so that Chain<int>(5, 7) is five sevens.
template <class It>
concept LegacyInputIterator = requires {
  typename std::iterator_traits<It>::iterator_category;
}
&&std::derived_from<typename std::iterator_traits<It>::iterator_category, std::input_iterator_tag>;

template <class Range>
using RangeIterator = decltype(std::ranges::begin(std::declval<Range&>()));
template <class Range>
using RangeSentinel = decltype(std::ranges::end(std::declval<Range&>()));

// A range whose elements a Chain<T> can be built from.
template <class Range, class T>
concept RangeOf = requires(Range& range) {
  std::ranges::begin(range);
  std::ranges::end(range);
}
&&std::input_iterator<RangeIterator<Range>>&&
    std::sentinel_for<RangeSentinel<Range>, RangeIterator<Range>>&&
        std::convertible_to<std::iter_reference_t<RangeIterator<Range>>, T>;

// What the standard containers' <=> asks of T where T has no <=>: a < that
// answers both ways.
template <class B>
concept BooleanTestable = std::convertible_to<B, bool> && requires(B&& test) {
  { !std::forward<B>(test) } -> std::convertible_to<bool>;
};
template <class T>
concept LessThanComparable = requires(const T& left, const T& right) {
  { left < right } -> BooleanTestable;
  { right < left } -> BooleanTestable;
};

// The order of two values as the standard containers' <=> takes it: their
// own <=> where they have one, else from <. Callable only where T has one
// of the two, so that a <=> declared with its result drops out of overload
// resolution for any other T.
struct SynthThreeWayFn {
  template <class T>
  requires std::three_way_comparable<T> || LessThanComparable<T>
  constexpr auto operator()(const T& left, const T& right) const {
    if constexpr (std::three_way_comparable<T>) {
      return left <=> right;
    } else {
      if (left < right) {
        return std::weak_ordering::less;
      }
      if (right < left) {
        return std::weak_ordering::greater;
      }
      return std::weak_ordering::equivalent;
    }
  }
};
inline constexpr SynthThreeWayFn SynthThreeWay{};

template <class T>
using SynthThreeWayResult =
    decltype(SynthThreeWay(std::declval<const T&>(), std::declval<const T&>()));

}  // namespace detail

// A singly linked sequence container. Every member of std::forward_list<T,
// Alloc> is here with its meaning, complexity, iterator and reference
// stability and exception guarantee, as the standard gives them; the
// differences are that the Chain knows its size and its last node, so size(),
// push_back() and GoToEnd() cost nothing, and that it prints itself.
// Everything is constexpr, with std::allocator.
//
// Exception guarantees: every insert (push_front, push_back, Add, Insert,
// insert_after, emplace_*, prepend_range, append_range, resize's growth)
// either succeeds or changes nothing. Assignment, assign() and
// assign_range() reuse the nodes the chain has, as forward_list's do, and so
// give the basic guarantee: if a copy or an allocation throws, the chain
// holds the values assigned so far, valid and freed on destruction, but not
// all of them. If a comparison throws, sort and merge keep every node, in an
// unspecified order for sort; remove, remove_if and unique keep every node
// they have not yet matched, and free those they have. Nothing else throws.
template <class T, class Alloc = std::allocator<T>>
class Chain : private detail::ChainBase<T, Alloc> {
  using Base = detail::ChainBase<T, Alloc>;
  using Base::head_;
  using Base::nodeAlloc_;
  using Base::ValueOf;
  using typename Base::LinkPtr;
  using typename Base::Links;
  using typename Base::NodeAlloc;
  using typename Base::NodeT;
  using typename Base::NodeTraits;
  static constexpr bool kNothrowMoveAssignment = Base::kPropagatesOnMove || Base::kAlwaysEqual;

 public:
  using value_type = T;
  using allocator_type = Alloc;
  using pointer = typename std::allocator_traits<Alloc>::pointer;
  using const_pointer = typename std::allocator_traits<Alloc>::const_pointer;
  using reference = T&;
  using const_reference = const T&;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using iterator = detail::ChainIterator<T, typename Base::VoidPtr, std::false_type>;
  using const_iterator = detail::ChainIterator<T, typename Base::VoidPtr, std::true_type>;

  // Construction and assignment. A chain made from values copies them into
  // new nodes, in order, one allocation each; if a copy or an allocation
  // throws, what was made is freed and the exception goes on.

  // Makes an empty chain, allocating nothing.
  constexpr Chain() noexcept(
      std::is_nothrow_default_constructible_v<Alloc>) requires std::default_initializable<Alloc>
      : Chain(Alloc()) {}
  constexpr explicit Chain(const Alloc& alloc) noexcept : Base(NodeAlloc(alloc)) {}

  // Makes `count` value-initialised elements, or `count` copies of `value`.
  constexpr explicit Chain(size_type count, const Alloc& alloc = Alloc()) : Chain(alloc) {
    this->AppendCopies(count);
  }
  constexpr Chain(size_type count, const T& value, const Alloc& alloc = Alloc()) : Chain(alloc) {
    this->AppendCopies(count, value);
  }

  // Makes the elements of [first, last), or of `range`.
  template <detail::LegacyInputIterator It>
  constexpr Chain(It first, It last, const Alloc& alloc = Alloc()) : Chain(alloc) {
    this->AppendAll(std::move(first), std::move(last));
  }
  template <detail::RangeOf<T> Range>
  constexpr Chain(from_range_t /*tag*/, Range&& range, const Alloc& alloc = Alloc())
      : Chain(alloc) {
    this->AppendAll(std::ranges::begin(range), std::ranges::end(range));
  }
  // `Chain{v}` is a chain of one; `Chain<int>(5)` is five zeros.
  constexpr Chain(std::initializer_list<T> values, const Alloc& alloc = Alloc())
      : Chain(values.begin(), values.end(), alloc) {}

  // Copies every value into new nodes, from the allocator that
  // select_on_container_copy_construction gives, or from `alloc`.
  constexpr Chain(const Chain& other)
      : Base(NodeTraits::select_on_container_copy_construction(other.nodeAlloc_)) {
    this->AppendAll(other.begin(), other.end());
  }
  constexpr Chain(const Chain& other, const std::type_identity_t<Alloc>& alloc) : Chain(alloc) {
    this->AppendAll(other.begin(), other.end());
  }

  // Takes `other`'s nodes and allocator, allocating nothing and walking no
  // link, and leaves `other` empty. Iterators and references into `other`
  // now refer into this chain.
  constexpr Chain(Chain&& other) noexcept : Base(std::move(other)) {}
  // The same where `alloc` equals `other`'s allocator; otherwise moves each
  // value into a new node from `alloc`, and then empties `other`.
  constexpr Chain(Chain&& other,
                  const std::type_identity_t<Alloc>& alloc) noexcept(Base::kAlwaysEqual)
      : Chain(alloc) {
    if (this->SharesAllocatorWith(other)) {
      Links::Take(head_, other.head_);
    } else {
      this->AppendAll(std::make_move_iterator(other.begin()), std::make_move_iterator(other.end()));
      other.clear();
    }
  }

  // Frees every node, in a loop: a chain of any length on a small stack.
  constexpr ~Chain() = default;

  // Makes this chain hold copies of `other`'s values, assigning into the
  // nodes it has and making or freeing only the difference; the allocator
  // goes along where propagate_on_container_copy_assignment says so. Basic
  // guarantee (see above). Self-assignment changes nothing.
  constexpr Chain& operator=(const Chain& other) {
    if (this != std::addressof(other)) {
      this->CopyAllocatorFrom(other);
      assign(other.begin(), other.end());
    }
    return *this;
  }

  // Frees this chain's nodes and takes `other`'s, leaving `other` empty; the
  // allocator goes along where propagate_on_container_move_assignment says
  // so. Where it does not and the allocators are unequal, this chain cannot
  // free `other`'s nodes: each value is move-assigned into the nodes this
  // chain has, or moved into new ones, and `other` is emptied after. If a
  // move or an allocation throws there, this chain holds the values moved so
  // far, and `other` keeps all of its elements, those already moved from in
  // their moved-from state. Self-assignment changes nothing.
  // NOLINTBEGIN(performance-noexcept-move-constructor): unequal allocators allocate
  constexpr Chain& operator=(Chain&& other) noexcept(kNothrowMoveAssignment) {
    // NOLINTEND(performance-noexcept-move-constructor)
    if (this == std::addressof(other)) {
      return *this;
    }
    if constexpr (!Base::kPropagatesOnMove) {
      if (!this->SharesAllocatorWith(other)) {
        assign(std::make_move_iterator(other.begin()), std::make_move_iterator(other.end()));
        other.clear();
        return *this;
      }
    }
    this->TakeNodesAndAllocator(other);
    return *this;
  }

  constexpr Chain& operator=(std::initializer_list<T> values) {
    assign(values.begin(), values.end());
    return *this;
  }

  // Replaces the values with those of [first, last), `count` copies of
  // `value`, or those of `values` or `range`, reusing the nodes the chain
  // has. Basic guarantee.
  template <detail::LegacyInputIterator It>
  constexpr void assign(It first, It last) {
    AssignAll(std::move(first), std::move(last));
  }
  constexpr void assign(size_type count, const T& value) {
    LinkPtr prev = head_.Before();
    for (; prev->next != nullptr && count != 0; --count) {
      prev = prev->next;
      ValueOf(prev) = value;
    }
    if (count != 0) {
      Links::LinkAfter(head_, prev, this->MakeCopies(count, value));
    } else {
      this->EraseBetween(prev, nullptr);
    }
  }
  constexpr void assign(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
  template <detail::RangeOf<T> Range>
  constexpr void assign_range(Range&& range) {
    AssignAll(std::ranges::begin(range), std::ranges::end(range));
  }

  [[nodiscard]] constexpr allocator_type get_allocator() const noexcept {
    return allocator_type(nodeAlloc_);
  }

  // Iterators. before_begin() is the place before the first element, to
  // insert or erase after; end() follows the last element.

  [[nodiscard]] constexpr iterator before_begin() noexcept { return iterator(head_.Before()); }
  [[nodiscard]] constexpr const_iterator before_begin() const noexcept {
    return const_iterator(head_.Before());
  }
  [[nodiscard]] constexpr const_iterator cbefore_begin() const noexcept { return before_begin(); }
  [[nodiscard]] constexpr iterator begin() noexcept { return iterator(head_.before.next); }
  [[nodiscard]] constexpr const_iterator begin() const noexcept {
    return const_iterator(head_.before.next);
  }
  [[nodiscard]] constexpr const_iterator cbegin() const noexcept { return begin(); }
  [[nodiscard]] constexpr iterator end() noexcept { return iterator(); }
  [[nodiscard]] constexpr const_iterator end() const noexcept { return const_iterator(); }
  [[nodiscard]] constexpr const_iterator cend() const noexcept { return end(); }

  // Size. Kept exact by every member, so none of these walks.

  [[nodiscard]] constexpr bool empty() const noexcept { return head_.size == 0; }
  [[nodiscard]] constexpr size_type size() const noexcept { return head_.size; }
  [[nodiscard]] constexpr size_type max_size() const noexcept {
    const auto most = static_cast<size_type>(PTRDIFF_MAX);
    return NodeTraits::max_size(nodeAlloc_) < most ? NodeTraits::max_size(nodeAlloc_) : most;
  }

  // Makes the chain `count` elements long: erases those from position
  // `count` on (walking `count` links), or appends value-initialised
  // elements or copies of `value` (walking none). Growing changes nothing if
  // it throws.
  constexpr void resize(size_type count) { ResizeTo(count); }
  constexpr void resize(size_type count, const T& value) { ResizeTo(count, value); }

  // Access. front() needs a non-empty chain.

  [[nodiscard]] constexpr reference front() {
    LINKED_EXPECT(!empty(), "front()", "the chain is empty");
    return ValueOf(head_.before.next);
  }
  [[nodiscard]] constexpr const_reference front() const {
    LINKED_EXPECT(!empty(), "front()", "the chain is empty");
    return ValueOf(head_.before.next);
  }

  // Inserting and erasing.

  // Inserts at the front or the back, or after `pos`, an element constructed
  // from `args`, a copy of `value` or `value` moved; returns it, or for
  // emplace_after and insert_after an iterator to it. Walks no link, and
  // changes nothing if it throws.
  template <class... Args>
  constexpr reference emplace_front(Args&&... args) {
    return ValueOf(
        Links::LinkAfter(head_, head_.Before(), this->NewNode(std::forward<Args>(args)...)));
  }
  constexpr void push_front(const T& value) { emplace_front(value); }
  constexpr void push_front(T&& value) { emplace_front(std::move(value)); }

  template <class... Args>
  constexpr reference emplace_back(Args&&... args) {
    return ValueOf(Links::LinkLast(head_, this->NewNode(std::forward<Args>(args)...)));
  }
  constexpr void push_back(const T& value) { emplace_back(value); }
  constexpr void push_back(T&& value) { emplace_back(std::move(value)); }

  template <class... Args>
  constexpr iterator emplace_after(const_iterator pos, Args&&... args) {
    LINKED_EXPECT(pos.link_ != nullptr, "emplace_after(pos, args...)", "pos is end()");
    return LinkNewAfter(pos, std::forward<Args>(args)...);
  }
  constexpr iterator insert_after(const_iterator pos, const T& value) {
    LINKED_EXPECT(pos.link_ != nullptr, "insert_after(pos, value)", "pos is end()");
    return LinkNewAfter(pos, value);
  }
  constexpr iterator insert_after(const_iterator pos, T&& value) {
    LINKED_EXPECT(pos.link_ != nullptr, "insert_after(pos, value)", "pos is end()");
    return LinkNewAfter(pos, std::move(value));
  }

  // Inserts after `pos` `count` copies of `value`, the values of [first,
  // last), of `values` or of `range`, in order; returns an iterator to the
  // last one inserted, or `pos` if none was. Makes every node before linking
  // any, so it changes nothing if it throws.
  constexpr iterator insert_after(const_iterator pos, size_type count, const T& value) {
    LINKED_EXPECT(pos.link_ != nullptr, "insert_after(pos, count, value)", "pos is end()");
    return iterator(Links::LinkAfter(head_, pos.link_, this->MakeCopies(count, value)));
  }
  template <detail::LegacyInputIterator It>
  constexpr iterator insert_after(const_iterator pos, It first, It last) {
    LINKED_EXPECT(pos.link_ != nullptr, "insert_after(pos, first, last)", "pos is end()");
    return iterator(
        Links::LinkAfter(head_, pos.link_, this->MakeNodes(std::move(first), std::move(last))));
  }
  constexpr iterator insert_after(const_iterator pos, std::initializer_list<T> values) {
    LINKED_EXPECT(pos.link_ != nullptr, "insert_after(pos, values)", "pos is end()");
    return iterator(
        Links::LinkAfter(head_, pos.link_, this->MakeNodes(values.begin(), values.end())));
  }
  template <detail::RangeOf<T> Range>
  constexpr iterator insert_range_after(const_iterator pos, Range&& range) {
    LINKED_EXPECT(pos.link_ != nullptr, "insert_range_after(pos, range)", "pos is end()");
    return iterator(Links::LinkAfter(
        head_, pos.link_, this->MakeNodes(std::ranges::begin(range), std::ranges::end(range))));
  }
  template <detail::RangeOf<T> Range>
  constexpr void prepend_range(Range&& range) {
    insert_range_after(before_begin(), std::forward<Range>(range));
  }
  template <detail::RangeOf<T> Range>
  constexpr void append_range(Range&& range) {
    Links::LinkLast(head_, this->MakeNodes(std::ranges::begin(range), std::ranges::end(range)));
  }

  // Erases the first element; needs a non-empty chain.
  constexpr void pop_front() {
    LINKED_EXPECT(!empty(), "pop_front()", "the chain is empty");
    EraseOneAfter(head_.Before());
  }

  // Erases the element after `pos`, or those between `pos` and `last`;
  // returns an iterator to the element after those erased. Walks the erased
  // elements only.
  constexpr iterator erase_after(const_iterator pos) {
    LINKED_EXPECT(pos.link_ != nullptr, "erase_after(pos)", "pos is end()");
    LINKED_EXPECT(pos.link_->next != nullptr, "erase_after(pos)", "pos is the last element");
    return iterator(EraseOneAfter(pos.link_));
  }
  constexpr iterator erase_after(const_iterator pos, const_iterator last) {
    LINKED_EXPECT(pos.link_ != nullptr, "erase_after(pos, last)", "pos is end()");
    LINKED_EXPECT_WALK(Follows(last.link_, pos.link_), "erase_after(pos, last)",
                       "last does not follow pos");
    if (pos != last) {  // (pos, pos) holds nothing
      this->EraseBetween(pos.link_, last.link_);
    }
    return iterator(last.link_);
  }

  // Swaps the elements, and the allocators where propagate_on_container_swap
  // says so; unequal allocators that do not are undefined behaviour, as for
  // any standard container. Walks nothing; iterators and references go along
  // with their elements.
  constexpr void swap(Chain& other) noexcept {
    LINKED_EXPECT(Base::kPropagatesOnSwap || this->SharesAllocatorWith(other), "swap(other)",
                  "the allocators compare unequal");
    this->SwapWith(other);
  }
  friend constexpr void swap(Chain& left, Chain& right) noexcept { left.swap(right); }

  // Erases every element, in a loop; an empty chain is left untouched.
  constexpr void clear() noexcept { this->EraseAll(); }

  // Operations.

  // Moves the elements of `other` behind `pos`: all of them, the one after
  // `i`, or those between `first` and `last`. Relinks without copying,
  // moving or allocating, and iterators and references to the moved
  // elements now refer into this chain. Needs allocators that compare equal,
  // and `pos` outside what moves. Walks nothing, but the last form walks
  // the elements it moves.
  constexpr void splice_after(const_iterator pos, Chain& other) noexcept {
    LINKED_EXPECT(pos.link_ != nullptr, "splice_after(pos, other)", "pos is end()");
    LINKED_EXPECT(this != std::addressof(other), "splice_after(pos, other)", "other is this chain");
    LINKED_EXPECT(this->SharesAllocatorWith(other), "splice_after(pos, other)",
                  "the allocators compare unequal");
    if (!other.empty()) {
      Links::LinkAfter(head_, pos.link_, Links::UnlinkAll(other.head_));
    }
  }
  constexpr void splice_after(const_iterator pos, Chain&& other) noexcept {
    splice_after(pos, other);
  }
  constexpr void splice_after(const_iterator pos, Chain& other, const_iterator i) noexcept {
    LINKED_EXPECT(pos.link_ != nullptr, "splice_after(pos, other, i)", "pos is end()");
    LINKED_EXPECT(i.link_ != nullptr, "splice_after(pos, other, i)", "i is end()");
    LINKED_EXPECT(i.link_->next != nullptr, "splice_after(pos, other, i)", "i is the last element");
    LINKED_EXPECT(this->SharesAllocatorWith(other), "splice_after(pos, other, i)",
                  "the allocators compare unequal");
    LINKED_EXPECT_WALK(Follows(i.link_, other.head_.Before()), "splice_after(pos, other, i)",
                       "i is not in other");
    const LinkPtr prev = i.link_;
    const LinkPtr moved = prev->next;
    const LinkPtr to = pos.link_;
    if (to == prev || to == moved) {
      return;  // already in place
    }
    Links::UnlinkAfter(other.head_, prev, moved, 1);
    Links::LinkAfter(head_, to, moved);
  }
  constexpr void splice_after(const_iterator pos, Chain&& other, const_iterator i) noexcept {
    splice_after(pos, other, i);
  }
  constexpr void splice_after(const_iterator pos, Chain& other, const_iterator first,
                              const_iterator last) noexcept {
    LINKED_EXPECT(pos.link_ != nullptr, "splice_after(pos, other, first, last)", "pos is end()");
    LINKED_EXPECT(first.link_ != nullptr, "splice_after(pos, other, first, last)",
                  "first is end()");
    LINKED_EXPECT(this->SharesAllocatorWith(other), "splice_after(pos, other, first, last)",
                  "the allocators compare unequal");
    LINKED_EXPECT_WALK(
        Follows(first.link_, other.head_.Before()) && Follows(last.link_, first.link_),
        "splice_after(pos, other, first, last)", "first and last are not a range of other");
    LINKED_EXPECT_WALK(!Between(pos.link_, first.link_, last.link_),
                       "splice_after(pos, other, first, last)", "pos is in (first, last)");
    const LinkPtr prev = first.link_;
    const LinkPtr stop = last.link_;
    if (prev == stop || prev->next == stop) {
      return;  // (first, last) holds nothing
    }
    LinkPtr end = prev->next;
    size_type count = 1;
    for (; end->next != stop; end = end->next) {
      ++count;
    }
    const LinkPtr moved = prev->next;
    Links::UnlinkAfter(other.head_, prev, end, count);
    Links::LinkAfter(head_, pos.link_, {moved, end, count});
  }
  constexpr void splice_after(const_iterator pos, Chain&& other, const_iterator first,
                              const_iterator last) noexcept {
    splice_after(pos, other, first, last);
  }

  // Erases every element equal to `value`, or for which `pred` is true;
  // returns how many. The erased elements are destroyed after the walk, so
  // `value` may be one of them. Walks the whole chain.
  constexpr size_type remove(const T& value) requires std::equality_comparable<T> {
    return remove_if([&value](const T& elem) { return elem == value; });
  }
  template <class Pred>
  constexpr size_type remove_if(Pred pred) {
    auto matches = [&pred](LinkPtr link) { return static_cast<bool>(pred(ValueOf(link))); };
    return Links::RemoveIf(head_, matches, typename Base::Deleter{this});
  }

  // Erases all but the first of every run of consecutive equal elements, or
  // of elements for which `pred(first of the run, element)` is true; returns
  // how many. Walks the whole chain.
  constexpr size_type unique() requires std::equality_comparable<T> {
    return unique([](const T& kept, const T& elem) { return kept == elem; });
  }
  template <class BinaryPred>
  constexpr size_type unique(BinaryPred pred) {
    auto matches = [&pred](LinkPtr kept, LinkPtr link) {
      return static_cast<bool>(pred(ValueOf(kept), ValueOf(link)));
    };
    return Links::Unique(head_, matches, typename Base::Deleter{this});
  }

  // Moves every element of `other`, sorted as this chain is, by < or by
  // `comp`, into this chain where it belongs. Stable: of equal elements,
  // this chain's come first. Relinks, as splice_after does; `other` is left
  // empty. Needs equal allocators. Walks both chains once, and makes at most
  // size() + other.size() - 1 comparisons. Merging a chain into itself
  // changes nothing.
  constexpr void merge(Chain& other) { merge(other, Less{}); }
  constexpr void merge(Chain&& other) { merge(other, Less{}); }
  template <class Compare>
  constexpr void merge(Chain&& other, Compare comp) {
    merge(other, std::move(comp));
  }
  template <class Compare>
  constexpr void merge(Chain& other, Compare comp) {
    if (this != std::addressof(other)) {
      LINKED_EXPECT(this->SharesAllocatorWith(other), "merge(other)",
                    "the allocators compare unequal");
      auto less = LinksBy(comp);
      LINKED_EXPECT_WALK(
          IsSorted(head_.before.next, less) && IsSorted(other.head_.before.next, less),
          "merge(other)", "the chains are not sorted");
      Links::Merge(head_, other.head_, less);
    }
  }

  // Sorts the elements by < or by `comp`, stable, in O(n log n) comparisons,
  // relinking the nodes: no element is copied, moved or allocated, and
  // iterators and references follow their elements. If a comparison throws,
  // every element stays, in an unspecified order.
  constexpr void sort() { sort(Less{}); }
  template <class Compare>
  constexpr void sort(Compare comp) {
    auto less = LinksBy(comp);
    Links::Sort(head_, less);
  }

  // Reverses the order of the elements, relinking them. Walks the chain once.
  constexpr void reverse() noexcept { Links::Reverse(head_); }

  // The list's own operations. Positions are counted from 0 at the first
  // element.

  // Appends `newVal`, as push_back does: in constant time, without a walk.
  constexpr void Add(const T& newVal) { emplace_back(newVal); }
  constexpr void Add(T&& newVal) { emplace_back(std::move(newVal)); }

  // Inserts `newVal` at position `index`, moving the element there and all
  // behind it up by one, or last if the chain is shorter; an `index` below 1
  // counts as 1, so the first element keeps its place, as Node's Insert
  // does. In an empty chain it becomes the only element. Walks like
  // GoToPosition(index), then allocates once; changes nothing if it throws.
  constexpr void Insert(const T& newVal, std::int64_t index) {
    insert_after(GoToPosition(index), newVal);
  }
  constexpr void Insert(T&& newVal, std::int64_t index) {
    insert_after(GoToPosition(index), std::move(newVal));
  }

  // Returns the position of the first element equal to `cmpVal`, or -1 when
  // none is (always, in an empty chain). Walks up to the match.
  [[nodiscard]] constexpr std::int64_t Index(const T& cmpVal) const
      noexcept(noexcept(detail::IndexOf(std::declval<const NodeT*>(),
                                        cmpVal))) requires std::equality_comparable<T> {
    return detail::IndexOf(FirstNode(), cmpVal);
  }

  // Returns an iterator to the last element, or before_begin() in an empty
  // chain, so that insert_after(GoToEnd(), v) always appends. Walks nothing.
  [[nodiscard]] constexpr iterator GoToEnd() noexcept { return iterator(head_.LastOrBefore()); }
  [[nodiscard]] constexpr const_iterator GoToEnd() const noexcept {
    return const_iterator(head_.LastOrBefore());
  }

  // Returns an iterator to the element at position `len` - 1, or to the last
  // if the chain is shorter; any `len` below 1 gives the first element, and
  // an empty chain gives before_begin(), as GoToEnd() does. So
  // insert_after(GoToPosition(index), v) is Insert(v, index). Walks at most
  // `len` - 1 links, and none when the answer is the last element.
  [[nodiscard]] constexpr iterator GoToPosition(std::int64_t len) noexcept {
    return iterator(std::as_const(*this).GoToPosition(len).link_);
  }
  [[nodiscard]] constexpr const_iterator GoToPosition(std::int64_t len) const noexcept {
    const size_type size = head_.size;
    if (size <= 1 || (len > 1 && static_cast<std::uint64_t>(len - 1) >= size - 1)) {
      return const_iterator(head_.LastOrBefore());
    }
    LinkPtr currPos = head_.before.next;
    for (std::int64_t moves = 1; moves < len; ++moves) {
      currPos = currPos->next;
    }
    return const_iterator(currPos);
  }

  // Writes every element, in order, to standard output, or to `out`, one line
  // each as Node's GoToEndWithOutput does: "{", the value, " ", the address
  // of the next element (&*std::next(it)) or "<nil>" on the last, "}". An
  // empty chain writes nothing. Walks the whole chain. Templates, with
  // nothing to choose, so that they are compiled only where they are
  // called: an explicit instantiation of a Chain of a T without a text form,
  // or in a unit without <ostream>, leaves them out.
  template <std::same_as<T> Value = T>
  void GoToEndWithOutput() const {
    if constexpr (detail::HasTextForm<Value, detail::DumpOf::kChain>()) {
      if (!empty()) {
        detail::WriteLines<Value, detail::DumpOf::kChain>(FirstNode(), ShownAddress{},
                                                          detail::StdoutSink{});
      }
    }
  }
  template <std::same_as<std::ostream> Stream = std::ostream>
  void GoToEndWithOutput(std::type_identity_t<Stream>& out) const {
    if constexpr (detail::HasTextForm<T, detail::DumpOf::kChain>()) {
      if (!empty()) {
        detail::WriteLinesTo<T, detail::DumpOf::kChain>(out, FirstNode(), ShownAddress{});
      }
    }
  }

  // Compares the elements in order: equal when both chains hold equal
  // elements, which is seen at once when their sizes differ; ordered as
  // their first unequal elements are, or as their sizes are when one chain
  // is the other's beginning. == is declared for every T, as forward_list's
  // is: T's == is needed only where it is called, so that a T that holds a
  // Chain of itself may default its own ==, and concepts such as
  // std::totally_ordered see a Chain as they see a forward_list. <=> is
  // there wherever T has <=> or <.
  friend constexpr bool operator==(const Chain& left, const Chain& right) {
    if (left.size() != right.size()) {
      return false;
    }
    LinkPtr other = right.head_.before.next;
    for (LinkPtr currPos = left.head_.before.next; currPos != nullptr; currPos = currPos->next) {
      if (!(ValueOf(currPos) == ValueOf(other))) {
        return false;
      }
      other = other->next;
    }
    return true;
  }
  friend constexpr auto operator<=>(const Chain& left, const Chain& right) requires
      std::invocable<detail::SynthThreeWayFn, const T&, const T&> {
    LinkPtr other = right.head_.before.next;
    for (LinkPtr currPos = left.head_.before.next; currPos != nullptr && other != nullptr;
         currPos = currPos->next, other = other->next) {
      if (const auto order =
              detail::SynthThreeWay(std::as_const(ValueOf(currPos)), std::as_const(ValueOf(other)));
          std::is_neq(order)) {
        return order;
      }
    }
    return static_cast<detail::SynthThreeWayResult<T>>(left.size() <=> right.size());
  }

 private:
  // Called by emplace_after and insert_after.
  template <class... Args>
  constexpr iterator LinkNewAfter(const_iterator pos, Args&&... args) {
    return iterator(Links::LinkAfter(head_, pos.link_, this->NewNode(std::forward<Args>(args)...)));
  }

  // Called by erase_after(pos) and pop_front(): erases the node after
  // `prev`; returns what now follows `prev`.
  constexpr LinkPtr EraseOneAfter(LinkPtr prev) noexcept {
    const LinkPtr doomed = prev->next;
    Links::UnlinkAfter(head_, prev, doomed, 1);
    this->DeleteNode(std::to_address(doomed));
    return prev->next;
  }

  // The walks of the debug checks (list/detail/checks.hpp).

  // Whether `link` is `from` or a link after it in this chain; end() (null)
  // follows every link.
  static constexpr bool Follows(LinkPtr link, LinkPtr from) noexcept {
    for (LinkPtr currPos = from; currPos != nullptr; currPos = currPos->next) {
      if (currPos == link) {
        return true;
      }
    }
    return link == nullptr;
  }
  // Whether `link` is one of the nodes between `first` and `last`.
  static constexpr bool Between(LinkPtr link, LinkPtr first, LinkPtr last) noexcept {
    if (first == last) {
      return false;  // (first, first) holds nothing
    }
    for (LinkPtr currPos = first->next; currPos != last; currPos = currPos->next) {
      if (currPos == link) {
        return true;
      }
    }
    return false;
  }
  template <class LinkLess>
  static constexpr bool IsSorted(LinkPtr first, LinkLess& less) {
    for (LinkPtr currPos = first; currPos != nullptr && currPos->next != nullptr;
         currPos = currPos->next) {
      if (less(currPos->next, currPos)) {
        return false;
      }
    }
    return true;
  }

  struct Less {
    constexpr bool operator()(const T& left, const T& right) const { return left < right; }
  };

  // `comp` as the link algorithms take a comparison: of two links, by the
  // values of their nodes.
  template <class Compare>
  static constexpr auto LinksBy(Compare& comp) {
    return [&comp](LinkPtr left, LinkPtr right) {
      return static_cast<bool>(comp(ValueOf(left), ValueOf(right)));
    };
  }

  // What a dump's line shows of the next node: its value's address, since a
  // Chain hands out values and never a node.
  struct ShownAddress {
    const void* operator()(const NodeT* next) const noexcept { return std::addressof(next->val); }
  };

  [[nodiscard]] constexpr const NodeT* FirstNode() const noexcept {
    return static_cast<const NodeT*>(std::to_address(head_.before.next));
  }

  // Called by assign(first, last) and assign_range(range): assigns into the
  // nodes there are, then makes or frees the difference.
  template <class It, class Sentinel>
  constexpr void AssignAll(It first, Sentinel last) {
    LinkPtr prev = head_.Before();
    for (; prev->next != nullptr && first != last; ++first) {
      prev = prev->next;
      ValueOf(prev) = *first;
    }
    if (first != last) {
      Links::LinkAfter(head_, prev, this->MakeNodes(std::move(first), std::move(last)));
    } else {
      this->EraseBetween(prev, nullptr);
    }
  }

  // Called by resize(count) and resize(count, value).
  template <class... Value>
  constexpr void ResizeTo(size_type count, const Value&... value) {
    if (count >= head_.size) {
      Links::LinkLast(head_, this->MakeCopies(count - head_.size, value...));
      return;
    }
    LinkPtr prev = head_.Before();
    for (size_type moves = 0; moves < count; ++moves) {
      prev = prev->next;
    }
    this->EraseBetween(prev, nullptr);
  }
};

// Erases from `chain` every element equal to `value`, or for which `pred`
// is true; returns how many, as C++20's std::erase and std::erase_if do for
// a forward_list. Found by argument-dependent lookup, so that generic code
// written as `using std::erase; erase(list, value);` works on either.
template <class T, class Alloc, class U = T>
constexpr typename Chain<T, Alloc>::size_type erase(Chain<T, Alloc>& chain, const U& value) {
  return chain.remove_if([&value](const T& elem) { return elem == value; });
}
template <class T, class Alloc, class Pred>
constexpr typename Chain<T, Alloc>::size_type erase_if(Chain<T, Alloc>& chain, Pred pred) {
  return chain.remove_if(std::move(pred));
}

template <detail::LegacyInputIterator It,
          class Alloc = std::allocator<typename std::iterator_traits<It>::value_type>>
Chain(It, It, Alloc = Alloc()) -> Chain<typename std::iterator_traits<It>::value_type, Alloc>;

template <class Range,
          class Alloc = std::allocator<std::iter_value_t<detail::RangeIterator<Range>>>>
Chain(from_range_t, Range&&, Alloc = Alloc())
    -> Chain<std::iter_value_t<detail::RangeIterator<Range>>, Alloc>;

#if LINKED_CHAIN_HAS_PMR
namespace pmr {

// A Chain whose nodes come from a std::pmr::memory_resource, as
// std::pmr::forward_list's do: `linked::pmr::Chain<int> chain(&pool)`.
// Constructing one needs <memory_resource>, as a std::pmr::forward_list does.
template <class T>
using Chain = linked::Chain<T, std::pmr::polymorphic_allocator<T>>;

}  // namespace pmr
#endif

}  // namespace linked

#undef LINKED_CHAIN_HAS_PMR
#undef LINKED_EXPECT
#undef LINKED_EXPECT_WALK

#endif  // LINKED_LIST_CHAIN_HPP_
