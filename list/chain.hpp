// SPDX-License-Identifier: MIT
// linked::Chain: a sequence container that owns its nodes, with every member
// of std::forward_list and its guarantees, and what forward_list lacks: an
// append in constant time, an exact size(), and the list's own operations
// (Index, GoToEnd, GoToPosition and the dump). Included at the end of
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
// and GoToEnd() walk nothing.
#ifndef LINKED_LIST_CHAIN_HPP_
#define LINKED_LIST_CHAIN_HPP_

#include "list/detail/require_cxx20.hpp"

#include <climits>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <type_traits>
#include <utility>

#include "list/detail/node_lines.hpp"
#include "list/detail/standard_parts.hpp"
#include "list/node_allocation.hpp"
#include "list/printable.hpp"

// MSVC keeps an empty member's byte under the standard spelling, and drops it
// under its own.
#if __has_cpp_attribute(msvc::no_unique_address)
#define LINKED_NO_UNIQUE_ADDRESS [[msvc::no_unique_address]]
#else
#define LINKED_NO_UNIQUE_ADDRESS [[no_unique_address]]
#endif

namespace linked {

template <class T, class Alloc>
class Chain;

// Selects the constructor and the members that take a whole range, as
// C++23's std::from_range does for the standard containers:
// `Chain<int> chain(linked::from_range, values)`.
struct from_range_t {
  explicit from_range_t() = default;
};
inline constexpr from_range_t from_range{};

namespace detail {

// What every node of a chain begins with, and what the chain itself holds
// before its first node, so that every insert and erase is "after" a link and
// the empty chain needs no case of its own.
struct ChainLink {
  ChainLink* next = nullptr;
};

// A node: its link, then storage for its value. The Chain constructs and
// destroys the value itself, through its allocator, so that the allocator's
// construct sees the value (a std::pmr allocator hands it its resource).
template <class T>
struct ChainNode : ChainLink {
  union {
    T val;
  };
  constexpr ChainNode() noexcept {}
  ChainNode(const ChainNode&) = delete;
  ChainNode& operator=(const ChainNode&) = delete;
  constexpr ~ChainNode() {}
};

template <class Alloc, class T>
concept AllocatorOf = Allocator<Alloc> && std::same_as<typename Alloc::value_type, T>;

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

// Walks the values of a chain forward, from a link: before_begin() is the
// chain's own link, end() a null one. Nothing it offers reaches a link.
template <class T, bool kConst>
class ChainIterator {
  using Link = std::conditional_t<kConst, const ChainLink, ChainLink>;
  using NodeT = std::conditional_t<kConst, const ChainNode<T>, ChainNode<T>>;

 public:
  using iterator_concept = std::forward_iterator_tag;
  using iterator_category = std::forward_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = std::conditional_t<kConst, const T*, T*>;
  using reference = std::conditional_t<kConst, const T&, T&>;

  // The end of every chain.
  ChainIterator() = default;

  // Lets an iterator that may write be passed as, or compared with, a
  // read-only one.
  constexpr operator ChainIterator<T, true>() const noexcept requires(!kConst) {
    return ChainIterator<T, true>(link_);
  }

  constexpr reference operator*() const noexcept { return static_cast<NodeT*>(link_)->val; }
  constexpr pointer operator->() const noexcept { return &static_cast<NodeT*>(link_)->val; }

  constexpr ChainIterator& operator++() noexcept {
    link_ = link_->next;
    return *this;
  }
  constexpr ChainIterator operator++(int) noexcept {
    const ChainIterator before = *this;
    link_ = link_->next;
    return before;
  }

  friend constexpr bool operator==(const ChainIterator&, const ChainIterator&) = default;

 private:
  template <class, class>
  friend class linked::Chain;
  friend class ChainIterator<T, !kConst>;

  constexpr explicit ChainIterator(Link* link) noexcept : link_(link) {}

  Link* link_ = nullptr;
};

// The order of two values as the standard containers' <=> takes it: their
// own <=> where they have one, else from <.
template <class T>
constexpr auto SynthThreeWay(const T& left, const T& right) {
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
// all of them. remove, remove_if, unique, merge and sort keep every node if a
// comparison throws, in an unspecified order for sort. Nothing else throws.
template <class T, class Alloc = std::allocator<T>>
class Chain {
  static_assert(Allocator<Alloc>, "linked::Chain<T, Alloc> needs an allocator as Alloc");
  static_assert(!Allocator<Alloc> || detail::AllocatorOf<Alloc, T>,
                "linked::Chain<T, Alloc> needs an allocator of T, as the standard containers do");

  using Link = detail::ChainLink;
  using NodeT = detail::ChainNode<T>;
  using NodeAlloc = typename std::allocator_traits<Alloc>::template rebind_alloc<NodeT>;
  using NodeTraits = std::allocator_traits<NodeAlloc>;
  static constexpr bool kAlwaysEqual = NodeTraits::is_always_equal::value;
  static constexpr bool kNothrowMoveAssignment =
      NodeTraits::propagate_on_container_move_assignment::value || kAlwaysEqual;

 public:
  using value_type = T;
  using allocator_type = Alloc;
  using pointer = typename std::allocator_traits<Alloc>::pointer;
  using const_pointer = typename std::allocator_traits<Alloc>::const_pointer;
  using reference = T&;
  using const_reference = const T&;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using iterator = detail::ChainIterator<T, false>;
  using const_iterator = detail::ChainIterator<T, true>;

  // Construction. A chain made from values copies them into new nodes, in
  // order, one allocation each; if a copy or an allocation throws, what was
  // made is freed and the exception goes on.

  // Makes an empty chain, allocating nothing.
  constexpr Chain() noexcept(
      std::is_nothrow_default_constructible_v<Alloc>) requires std::default_initializable<Alloc>
      : Chain(Alloc()) {}
  constexpr explicit Chain(const Alloc& alloc) noexcept : nodeAlloc_(alloc) {}

  // Makes `count` value-initialised elements, or `count` copies of `value`.
  constexpr explicit Chain(size_type count, const Alloc& alloc = Alloc()) : Chain(alloc) {
    AppendCopies(count);
  }
  constexpr Chain(size_type count, const T& value, const Alloc& alloc = Alloc()) : Chain(alloc) {
    AppendCopies(count, value);
  }

  // Makes the elements of [first, last), or of `range`.
  template <detail::LegacyInputIterator It>
  constexpr Chain(It first, It last, const Alloc& alloc = Alloc()) : Chain(alloc) {
    AppendAll(std::move(first), std::move(last));
  }
  template <detail::RangeOf<T> Range>
  constexpr Chain(from_range_t /*tag*/, Range&& range, const Alloc& alloc = Alloc())
      : Chain(alloc) {
    AppendAll(std::ranges::begin(range), std::ranges::end(range));
  }
  // `Chain{v}` is a chain of one; `Chain<int>(5)` is five zeros.
  constexpr Chain(std::initializer_list<T> values, const Alloc& alloc = Alloc())
      : Chain(values.begin(), values.end(), alloc) {}

  // Copies every value into new nodes, from the allocator that
  // select_on_container_copy_construction gives, or from `alloc`.
  constexpr Chain(const Chain& other)
      : Chain(FromNodeAllocator{},
              NodeTraits::select_on_container_copy_construction(other.nodeAlloc_)) {
    AppendAll(other.begin(), other.end());
  }
  constexpr Chain(const Chain& other, const std::type_identity_t<Alloc>& alloc) : Chain(alloc) {
    AppendAll(other.begin(), other.end());
  }

  // Takes `other`'s nodes and allocator, allocating nothing and walking no
  // link, and leaves `other` empty. Iterators and references into `other`
  // now refer into this chain.
  constexpr Chain(Chain&& other) noexcept : nodeAlloc_(std::move(other.nodeAlloc_)) {
    TakeNodes(other);
  }
  // The same where `alloc` equals `other`'s allocator; otherwise moves each
  // value into a new node from `alloc`, and then empties `other`.
  constexpr Chain(Chain&& other, const std::type_identity_t<Alloc>& alloc) noexcept(kAlwaysEqual)
      : Chain(alloc) {
    if (kAlwaysEqual || nodeAlloc_ == other.nodeAlloc_) {
      TakeNodes(other);
    } else {
      AppendAll(std::make_move_iterator(other.begin()), std::make_move_iterator(other.end()));
      other.clear();
    }
  }

  // Frees every node, in a loop: a chain of any length on a small stack.
  constexpr ~Chain() { clear(); }

  // Makes this chain hold copies of `other`'s values, assigning into the
  // nodes it has and making or freeing only the difference; the allocator
  // goes along where propagate_on_container_copy_assignment says so. Basic
  // guarantee (see above). Self-assignment changes nothing.
  constexpr Chain& operator=(const Chain& other) {
    if (this == &other) {
      return *this;
    }
    if constexpr (NodeTraits::propagate_on_container_copy_assignment::value) {
      if (!kAlwaysEqual && nodeAlloc_ != other.nodeAlloc_) {
        clear();  // the new allocator cannot free these nodes
      }
      nodeAlloc_ = other.nodeAlloc_;
    }
    assign(other.begin(), other.end());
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
    if (this == &other) {
      return *this;
    }
    if constexpr (NodeTraits::propagate_on_container_move_assignment::value) {
      clear();
      nodeAlloc_ = std::move(other.nodeAlloc_);
      TakeNodes(other);
    } else if (kAlwaysEqual || nodeAlloc_ == other.nodeAlloc_) {
      clear();
      TakeNodes(other);
    } else {
      assign(std::make_move_iterator(other.begin()), std::make_move_iterator(other.end()));
      other.clear();
    }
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
    Link* prev = &before_;
    for (; prev->next != nullptr && count != 0; --count) {
      prev = prev->next;
      ValueOf(prev) = value;
    }
    if (count != 0) {
      LinkAfter(prev, MakeCopies(count, value));
    } else {
      EraseBetween(prev, nullptr);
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
  [[nodiscard]] constexpr iterator before_begin() noexcept { return iterator(&before_); }
  [[nodiscard]] constexpr const_iterator before_begin() const noexcept {
    return const_iterator(&before_);
  }
  [[nodiscard]] constexpr const_iterator cbefore_begin() const noexcept { return before_begin(); }
  [[nodiscard]] constexpr iterator begin() noexcept { return iterator(before_.next); }
  [[nodiscard]] constexpr const_iterator begin() const noexcept {
    return const_iterator(before_.next);
  }
  [[nodiscard]] constexpr const_iterator cbegin() const noexcept { return begin(); }
  [[nodiscard]] constexpr iterator end() noexcept { return iterator(); }
  [[nodiscard]] constexpr const_iterator end() const noexcept { return const_iterator(); }
  [[nodiscard]] constexpr const_iterator cend() const noexcept { return end(); }

  // Size. Kept exact by every member, so none of these walks.
  [[nodiscard]] constexpr bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] constexpr size_type size() const noexcept { return size_; }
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
  [[nodiscard]] constexpr reference front() { return ValueOf(before_.next); }
  [[nodiscard]] constexpr const_reference front() const { return ValueOf(before_.next); }

  // Inserts at the front or the back, or after `pos`, an element constructed
  // from `args`, a copy of `value` or `value` moved; returns it, or for
  // emplace_after and insert_after an iterator to it. Walks no link, and
  // changes nothing if it throws.
  template <class... Args>
  constexpr reference emplace_front(Args&&... args) {
    return ValueOf(LinkAfter(&before_, NewNode(std::forward<Args>(args)...)));
  }
  constexpr void push_front(const T& value) { emplace_front(value); }
  constexpr void push_front(T&& value) { emplace_front(std::move(value)); }

  template <class... Args>
  constexpr reference emplace_back(Args&&... args) {
    return ValueOf(LinkAfter(last_, NewNode(std::forward<Args>(args)...)));
  }
  constexpr void push_back(const T& value) { emplace_back(value); }
  constexpr void push_back(T&& value) { emplace_back(std::move(value)); }

  template <class... Args>
  constexpr iterator emplace_after(const_iterator pos, Args&&... args) {
    return iterator(LinkAfter(Unconst(pos), NewNode(std::forward<Args>(args)...)));
  }
  constexpr iterator insert_after(const_iterator pos, const T& value) {
    return emplace_after(pos, value);
  }
  constexpr iterator insert_after(const_iterator pos, T&& value) {
    return emplace_after(pos, std::move(value));
  }

  // Inserts after `pos` `count` copies of `value`, the values of [first,
  // last), of `values` or of `range`, in order; returns an iterator to the
  // last one inserted, or `pos` if none was. Makes every node before linking
  // any, so it changes nothing if it throws.
  constexpr iterator insert_after(const_iterator pos, size_type count, const T& value) {
    return iterator(LinkAfter(Unconst(pos), MakeCopies(count, value)));
  }
  template <detail::LegacyInputIterator It>
  constexpr iterator insert_after(const_iterator pos, It first, It last) {
    return iterator(LinkAfter(Unconst(pos), MakeNodes(std::move(first), std::move(last))));
  }
  constexpr iterator insert_after(const_iterator pos, std::initializer_list<T> values) {
    return insert_after(pos, values.begin(), values.end());
  }
  template <detail::RangeOf<T> Range>
  constexpr iterator insert_range_after(const_iterator pos, Range&& range) {
    return iterator(
        LinkAfter(Unconst(pos), MakeNodes(std::ranges::begin(range), std::ranges::end(range))));
  }
  template <detail::RangeOf<T> Range>
  constexpr void prepend_range(Range&& range) {
    insert_range_after(before_begin(), std::forward<Range>(range));
  }
  template <detail::RangeOf<T> Range>
  constexpr void append_range(Range&& range) {
    LinkAfter(last_, MakeNodes(std::ranges::begin(range), std::ranges::end(range)));
  }

  // Erases the first element; needs a non-empty chain.
  constexpr void pop_front() { erase_after(before_begin()); }

  // Erases the element after `pos`, or those between `pos` and `last`;
  // returns an iterator to the element after those erased. Walks the erased
  // elements only.
  constexpr iterator erase_after(const_iterator pos) {
    Link* const prev = Unconst(pos);
    Link* const doomed = prev->next;
    prev->next = doomed->next;
    if (doomed == last_) {
      last_ = prev;
    }
    --size_;
    DeleteNode(doomed);
    return iterator(prev->next);
  }
  constexpr iterator erase_after(const_iterator pos, const_iterator last) {
    Link* const stop = Unconst(last);
    EraseBetween(Unconst(pos), stop);
    return iterator(stop);
  }

  // Swaps the elements, and the allocators where propagate_on_container_swap
  // says so; unequal allocators that do not are undefined behaviour, as for
  // any standard container. Walks nothing; iterators and references go along
  // with their elements.
  constexpr void swap(Chain& other) noexcept {
    if constexpr (NodeTraits::propagate_on_container_swap::value) {
      using std::swap;
      swap(nodeAlloc_, other.nodeAlloc_);
    }
    std::swap(before_.next, other.before_.next);
    std::swap(last_, other.last_);
    std::swap(size_, other.size_);
    FixLastOfEmpty();
    other.FixLastOfEmpty();
  }
  friend constexpr void swap(Chain& left, Chain& right) noexcept { left.swap(right); }

  // Erases every element, in a loop; an empty chain is left untouched.
  constexpr void clear() noexcept {
    if (before_.next != nullptr) {
      EraseBetween(&before_, nullptr);
    }
  }

  // Moves the elements of `other` behind `pos`: all of them, the one after
  // `i`, or those between `first` and `last`. Relinks without copying,
  // moving or allocating, and iterators and references to the moved
  // elements now refer into this chain. Needs allocators that compare equal,
  // and `pos` outside what moves. Walks nothing, but the last form walks
  // the elements it moves.
  constexpr void splice_after(const_iterator pos, Chain& other) noexcept {
    if (other.empty()) {
      return;
    }
    Link* const first = other.before_.next;
    Link* const last = other.last_;
    const size_type count = other.size_;
    other.before_.next = nullptr;
    other.last_ = &other.before_;
    other.size_ = 0;
    LinkAfter(Unconst(pos), {first, last, count});
  }
  constexpr void splice_after(const_iterator pos, Chain&& other) noexcept {
    splice_after(pos, other);
  }
  constexpr void splice_after(const_iterator pos, Chain& other, const_iterator i) noexcept {
    Link* const prev = Unconst(i);
    Link* const moved = prev->next;
    Link* const to = Unconst(pos);
    if (to == prev || to == moved) {
      return;  // already in place
    }
    other.UnlinkAfter(prev, moved, 1);
    LinkAfter(to, {moved, moved, 1});
  }
  constexpr void splice_after(const_iterator pos, Chain&& other, const_iterator i) noexcept {
    splice_after(pos, other, i);
  }
  constexpr void splice_after(const_iterator pos, Chain& other, const_iterator first,
                              const_iterator last) noexcept {
    Link* const prev = Unconst(first);
    Link* const stop = Unconst(last);
    if (prev->next == stop) {
      return;
    }
    Link* end = prev->next;
    size_type count = 1;
    for (; end->next != stop; end = end->next) {
      ++count;
    }
    Link* const moved = prev->next;
    other.UnlinkAfter(prev, end, count);
    LinkAfter(Unconst(pos), {moved, end, count});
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
    Doomed doomed(*this);
    Link* prev = &before_;
    while (prev->next != nullptr) {
      if (pred(ValueOf(prev->next))) {
        doomed.Take(prev);
      } else {
        prev = prev->next;
      }
    }
    last_ = prev;
    return doomed.count;
  }

  // Erases all but the first of every run of consecutive equal elements, or
  // of elements for which `pred(first of the run, element)` is true; returns
  // how many. Walks the whole chain.
  constexpr size_type unique() requires std::equality_comparable<T> {
    return unique([](const T& kept, const T& elem) { return kept == elem; });
  }
  template <class BinaryPred>
  constexpr size_type unique(BinaryPred pred) {
    Doomed doomed(*this);
    if (empty()) {
      return 0;
    }
    Link* kept = before_.next;
    while (kept->next != nullptr) {
      if (pred(ValueOf(kept), ValueOf(kept->next))) {
        doomed.Take(kept);
      } else {
        kept = kept->next;
      }
    }
    last_ = kept;
    return doomed.count;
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
    if (this == &other) {
      return;
    }
    // Counts what has moved, so that if a comparison throws both sizes
    // stay exact.
    struct Moved {
      Chain& into;
      Chain& from;
      size_type count = 0;
      constexpr ~Moved() {
        into.size_ += count;
        from.size_ -= count;
      }
    } moved{*this, other};
    Link* prev = &before_;
    while (other.before_.next != nullptr) {
      if (prev->next == nullptr) {
        // This chain has run out: the rest of `other` goes behind it whole.
        prev->next = other.before_.next;
        last_ = other.last_;
        moved.count = other.size_;
        other.before_.next = nullptr;
        break;
      }
      if (comp(ValueOf(other.before_.next), ValueOf(prev->next))) {
        Link* const taken = other.before_.next;
        other.before_.next = taken->next;
        taken->next = prev->next;
        prev->next = taken;
        ++moved.count;
      }
      prev = prev->next;
    }
    other.last_ = &other.before_;
  }

  // Sorts the elements by < or by `comp`, stable, in O(n log n) comparisons,
  // relinking the nodes: no element is copied, moved or allocated, and
  // iterators and references follow their elements. If a comparison throws,
  // every element stays, in an unspecified order.
  constexpr void sort() { sort(Less{}); }
  template <class Compare>
  constexpr void sort(Compare comp) {
    if (size_ < 2) {
      return;
    }
    Sorter<Compare> sorter(*this, comp);
    sorter.Sort();
  }

  // Reverses the order of the elements, relinking them. Walks the chain once.
  constexpr void reverse() noexcept {
    Link* const first = before_.next;
    Link* reversed = nullptr;
    for (Link* currPos = first; currPos != nullptr;) {
      Link* const next = currPos->next;
      currPos->next = reversed;
      reversed = currPos;
      currPos = next;
    }
    before_.next = reversed;
    if (first != nullptr) {
      last_ = first;
    }
  }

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
  [[nodiscard]] constexpr std::int64_t Index(const T& cmpVal) const noexcept(
      noexcept(static_cast<bool>(std::declval<const T&>() ==
                                 std::declval<const T&>()))) requires std::equality_comparable<T> {
    std::int64_t index = 0;
    for (const Link* currPos = before_.next; currPos != nullptr; currPos = currPos->next) {
      if (ValueOf(currPos) == cmpVal) {
        return index;
      }
      ++index;
    }
    return -1;
  }

  // Returns an iterator to the last element, or before_begin() in an empty
  // chain, so that insert_after(GoToEnd(), v) always appends. Walks nothing.
  [[nodiscard]] constexpr iterator GoToEnd() noexcept { return iterator(last_); }
  [[nodiscard]] constexpr const_iterator GoToEnd() const noexcept { return const_iterator(last_); }

  // Returns an iterator to the element at position `len` - 1, or to the last
  // if the chain is shorter; any `len` below 1 gives the first element, and
  // an empty chain gives before_begin(), as GoToEnd() does. So
  // insert_after(GoToPosition(index), v) is Insert(v, index). Walks at most
  // `len` - 1 links, and none when the answer is the last element.
  [[nodiscard]] constexpr iterator GoToPosition(std::int64_t len) noexcept {
    return iterator(Unconst(std::as_const(*this).GoToPosition(len)));
  }
  [[nodiscard]] constexpr const_iterator GoToPosition(std::int64_t len) const noexcept {
    if (size_ <= 1 || (len > 1 && static_cast<std::uint64_t>(len - 1) >= size_ - 1)) {
      return const_iterator(last_);
    }
    const Link* currPos = before_.next;
    for (std::int64_t moves = 1; moves < len; ++moves) {
      currPos = currPos->next;
    }
    return const_iterator(currPos);
  }

  // Writes every element, in order, to standard output, or to `out`, one line
  // each as Node's GoToEndWithOutput does: "{", the value, " ", the address
  // of the next element (&*std::next(it)) or "<nil>" on the last, "}". An
  // empty chain writes nothing. Walks the whole chain.
  void GoToEndWithOutput() const {
    if constexpr (detail::HasTextForm<T>()) {
      if (!empty()) {
        WriteLines(detail::StdoutSink{});
      }
    }
  }
  void GoToEndWithOutput(std::ostream& out) const { WriteLinesTo(out); }

  // Compares the elements in order: equal when both chains hold equal
  // elements, which is seen at once when their sizes differ; ordered as
  // their first unequal elements are, or as their sizes are when one chain
  // is the other's beginning.
  friend constexpr bool operator==(const Chain& left,
                                   const Chain& right) requires std::equality_comparable<T> {
    if (left.size_ != right.size_) {
      return false;
    }
    const Link* other = right.before_.next;
    for (const Link* currPos = left.before_.next; currPos != nullptr; currPos = currPos->next) {
      if (!(ValueOf(currPos) == ValueOf(other))) {
        return false;
      }
      other = other->next;
    }
    return true;
  }
  friend constexpr auto operator<=>(const Chain& left, const Chain& right) requires(
      std::three_way_comparable<T> || requires(const T& value) { value < value; }) {
    const Link* other = right.before_.next;
    for (const Link* currPos = left.before_.next; currPos != nullptr && other != nullptr;
         currPos = currPos->next, other = other->next) {
      if (const auto order = detail::SynthThreeWay(ValueOf(currPos), ValueOf(other));
          std::is_neq(order)) {
        return order;
      }
    }
    using Order =
        decltype(detail::SynthThreeWay(std::declval<const T&>(), std::declval<const T&>()));
    return static_cast<Order>(left.size_ <=> right.size_);
  }

 private:
  // A run of nodes linked first to last, not (yet) in a chain.
  struct Detached {
    Link* first = nullptr;
    Link* last = nullptr;
    size_type count = 0;
  };

  struct Less {
    constexpr bool operator()(const T& left, const T& right) const { return left < right; }
  };

  static constexpr T& ValueOf(Link* link) noexcept { return static_cast<NodeT*>(link)->val; }
  static constexpr const T& ValueOf(const Link* link) noexcept {
    return static_cast<const NodeT*>(link)->val;
  }
  static constexpr Link* Unconst(const_iterator pos) noexcept {
    return const_cast<Link*>(pos.link_);
  }

  // Every constructor that makes nodes delegates to this one or to
  // Chain(const Alloc&), so that the destructor frees what a throw leaves.
  struct FromNodeAllocator {};
  constexpr Chain(FromNodeAllocator /*tag*/, const NodeAlloc& alloc) noexcept : nodeAlloc_(alloc) {}

  // Allocates a node and constructs its value from `args` through the
  // allocator; if that throws, the storage goes back first.
  template <class... Args>
  constexpr Link* NewNode(Args&&... args) {
    NodeT* const node = std::to_address(NodeTraits::allocate(nodeAlloc_, 1));
    struct Rollback {
      NodeAlloc& alloc;
      NodeT* node;
      constexpr ~Rollback() {
        if (node != nullptr) {
          std::destroy_at(node);
          NodeTraits::deallocate(alloc, PointerTo(node), 1);
        }
      }
    } rollback{nodeAlloc_, std::construct_at(node)};
    NodeTraits::construct(nodeAlloc_, std::addressof(node->val), std::forward<Args>(args)...);
    rollback.node = nullptr;
    return node;
  }

  // Destroys the value of the node at `link` and gives the node back.
  constexpr void DeleteNode(Link* link) noexcept {
    NodeT* const node = static_cast<NodeT*>(link);
    NodeTraits::destroy(nodeAlloc_, std::addressof(node->val));
    std::destroy_at(node);
    NodeTraits::deallocate(nodeAlloc_, PointerTo(node), 1);
  }

  static constexpr typename NodeTraits::pointer PointerTo(NodeT* node) noexcept {
    return std::pointer_traits<typename NodeTraits::pointer>::pointer_to(*node);
  }

  // Links the node `node` behind `pos`; returns it.
  constexpr Link* LinkAfter(Link* pos, Link* node) noexcept {
    node->next = pos->next;
    pos->next = node;
    if (pos == last_) {
      last_ = node;
    }
    ++size_;
    return node;
  }
  // Links the run `run` behind `pos`; returns its last node, or `pos` for
  // an empty run.
  constexpr Link* LinkAfter(Link* pos, Detached run) noexcept {
    if (run.count == 0) {
      return pos;
    }
    run.last->next = pos->next;
    pos->next = run.first;
    if (pos == last_) {
      last_ = run.last;
    }
    size_ += run.count;
    return run.last;
  }

  // Unlinks the `count` nodes from `prev`'s successor to `last`, which stay
  // linked to each other.
  constexpr void UnlinkAfter(Link* prev, Link* last, size_type count) noexcept {
    prev->next = last->next;
    if (last == last_) {
      last_ = prev;
    }
    size_ -= count;
  }

  // Frees the nodes between `prev` and `stop`, which stay; with a null
  // `stop`, every node behind `prev`, which becomes the last.
  constexpr void EraseBetween(Link* prev, Link* stop) noexcept {
    Link* doomed = prev->next;
    prev->next = stop;
    if (stop == nullptr) {
      last_ = prev;
    }
    while (doomed != stop) {
      Link* const next = doomed->next;
      --size_;
      DeleteNode(doomed);
      doomed = next;
    }
  }

  // Makes a run of new nodes, each from one of the arguments; frees them
  // all if one throws.
  struct RunMaker {
    Chain& chain;
    Link head;
    Link* last = &head;
    size_type count = 0;
    constexpr explicit RunMaker(Chain& owner) noexcept : chain(owner) {}
    RunMaker(const RunMaker&) = delete;
    RunMaker& operator=(const RunMaker&) = delete;
    constexpr ~RunMaker() {
      for (Link* doomed = head.next; doomed != nullptr;) {
        Link* const next = doomed->next;
        chain.DeleteNode(doomed);
        doomed = next;
      }
    }
    template <class... Args>
    constexpr void Add(Args&&... args) {
      last->next = chain.NewNode(std::forward<Args>(args)...);
      last = last->next;
      ++count;
    }
    // Hands the run over, which the maker no longer frees.
    constexpr Detached Release() noexcept {
      const Detached run{head.next, last, count};
      head.next = nullptr;
      return run;
    }
  };

  template <class It, class Sentinel>
  constexpr Detached MakeNodes(It first, Sentinel last) {
    RunMaker maker(*this);
    for (; first != last; ++first) {
      maker.Add(*first);
    }
    return maker.Release();
  }
  template <class... Value>
  constexpr Detached MakeCopies(size_type count, const Value&... value) {
    RunMaker maker(*this);
    for (; count != 0; --count) {
      maker.Add(value...);
    }
    return maker.Release();
  }

  // Appends in a constructor, where the destructor frees what a throw leaves.
  template <class It, class Sentinel>
  constexpr void AppendAll(It first, Sentinel last) {
    for (; first != last; ++first) {
      LinkAfter(last_, NewNode(*first));
    }
  }
  template <class... Value>
  constexpr void AppendCopies(size_type count, const Value&... value) {
    for (; count != 0; --count) {
      LinkAfter(last_, NewNode(value...));
    }
  }

  template <class It, class Sentinel>
  constexpr void AssignAll(It first, Sentinel last) {
    Link* prev = &before_;
    for (; prev->next != nullptr && first != last; ++first) {
      prev = prev->next;
      ValueOf(prev) = *first;
    }
    if (first != last) {
      LinkAfter(prev, MakeNodes(std::move(first), std::move(last)));
    } else {
      EraseBetween(prev, nullptr);
    }
  }

  template <class... Value>
  constexpr void ResizeTo(size_type count, const Value&... value) {
    if (count >= size_) {
      LinkAfter(last_, MakeCopies(count - size_, value...));
      return;
    }
    Link* prev = &before_;
    for (size_type moves = 0; moves < count; ++moves) {
      prev = prev->next;
    }
    EraseBetween(prev, nullptr);
  }

  // Takes `other`'s nodes, leaving it empty; this chain holds none.
  constexpr void TakeNodes(Chain& other) noexcept {
    before_.next = std::exchange(other.before_.next, nullptr);
    size_ = std::exchange(other.size_, 0);
    last_ = size_ == 0 ? &before_ : other.last_;
    other.last_ = &other.before_;
  }

  // An empty chain's last link is its own before_begin link, which a swap
  // carries from the other chain.
  constexpr void FixLastOfEmpty() noexcept {
    if (size_ == 0) {
      last_ = &before_;
    }
  }

  // The nodes that remove_if and unique take out, kept linked to each other
  // and freed at the end of the walk, or as a comparison's exception leaves;
  // the chain's size goes down by their count then, once. The walk sets the
  // last node when it ends: a node it takes is the last only at the end, so
  // a comparison that throws leaves the last node in place.
  struct Doomed {
    Chain& chain;
    Link* first = nullptr;
    size_type count = 0;
    constexpr explicit Doomed(Chain& owner) noexcept : chain(owner) {}
    Doomed(const Doomed&) = delete;
    Doomed& operator=(const Doomed&) = delete;
    constexpr ~Doomed() {
      chain.size_ -= count;
      while (first != nullptr) {
        Link* const next = first->next;
        chain.DeleteNode(first);
        first = next;
      }
    }
    // Takes the node after `prev` out of the chain.
    constexpr void Take(Link* prev) noexcept {
      Link* const taken = prev->next;
      prev->next = taken->next;
      taken->next = first;
      first = taken;
      ++count;
    }
  };

  // A stable merge sort that relinks: runs of 1, 2, 4, ... nodes, merged as
  // a binary counter counts, each node joining one run at a time, so that
  // it reads each node about log2(n) times, in order, with no pass over the
  // whole chain. Each run knows its last node, so the sorted chain's last
  // is known without a walk. If a comparison throws, the destructor links
  // every run back into the chain.
  template <class Compare>
  class Sorter {
    // Nodes linked first to last behind `head`, and the last of them.
    struct Run {
      Link head;
      Link* last = nullptr;
    };

   public:
    constexpr Sorter(Chain& chain, Compare& comp) noexcept
        : chain_(chain), comp_(comp), rest_(chain.before_.next) {
      chain.before_.next = nullptr;
    }
    Sorter(const Sorter&) = delete;
    Sorter& operator=(const Sorter&) = delete;

    constexpr void Sort() {
      while (rest_ != nullptr) {
        // The next node is a run of one; carried up as long as a run of its
        // size is there to merge with, the earlier run first.
        carry_ = {{rest_}, rest_};
        rest_ = rest_->next;
        carry_.last->next = nullptr;
        std::size_t level = 0;
        for (; level < fill_ && runs_[level].head.next != nullptr; ++level) {
          Merge(runs_[level], carry_);
          carry_ = std::exchange(runs_[level], {});
        }
        runs_[level] = std::exchange(carry_, {});
        if (level == fill_) {
          ++fill_;
        }
      }
      // The higher a run, the earlier its nodes came.
      for (std::size_t level = 1; level < fill_; ++level) {
        Merge(runs_[level], runs_[level - 1]);
      }
      chain_.before_.next = runs_[fill_ - 1].head.next;
      chain_.last_ = runs_[fill_ - 1].last;
      done_ = true;
    }

    // Only a throwing comparison leaves nodes in the runs: they all go back
    // into the chain, in no particular order.
    constexpr ~Sorter() {
      if (done_) {
        return;
      }
      Link* tail = &chain_.before_;
      const auto append = [&tail](Link* first) {
        tail->next = first;
        while (tail->next != nullptr) {
          tail = tail->next;
        }
      };
      append(carry_.head.next);
      for (std::size_t level = 0; level < fill_; ++level) {
        append(runs_[level].head.next);
      }
      append(rest_);
      chain_.last_ = tail;
    }

   private:
    // Merges `later` into `earlier`, leaving `later` empty; of equal
    // elements, those of `earlier` come first. Each node of `later` is
    // linked in where it belongs, so both runs stay whole at every step and
    // a throwing comparison loses no node.
    constexpr void Merge(Run& earlier, Run& later) {
      Link* prev = &earlier.head;
      while (later.head.next != nullptr) {
        if (prev->next == nullptr) {
          prev->next = std::exchange(later.head.next, nullptr);
          earlier.last = later.last;
          return;
        }
        if (comp_(ValueOf(later.head.next), ValueOf(prev->next))) {
          Link* const taken = later.head.next;
          later.head.next = taken->next;
          taken->next = prev->next;
          prev->next = taken;
        }
        prev = prev->next;
      }
    }

    Chain& chain_;
    Compare& comp_;
    Link* rest_;
    Run carry_;
    // Run k holds 2^k nodes, or none; the chain's size bounds k.
    Run runs_[sizeof(size_type) * CHAR_BIT + 1];
    std::size_t fill_ = 0;
    bool done_ = false;
  };

  // Hands `sink` the line of every element, in order, until it returns
  // false. Each line shows the next element's address, which a caller can
  // hold beside it, where a Node's dump shows the next node's.
  template <class Sink>
  void WriteLines(Sink sink) const {
    if constexpr (detail::ComposableHere<T>()) {
      detail::NodeLineWriter<T> writer{};
      for (const Link* currPos = before_.next; currPos != nullptr; currPos = currPos->next) {
        const T* const next = currPos->next == nullptr ? nullptr : &ValueOf(currPos->next);
        if (!writer.Write(ValueOf(currPos), next, sink)) {
          return;
        }
      }
    }
  }

  // The dump into a stream, as the stream dump of list/detail/node_lines.hpp:
  // `Stream` is deduced, so that std::ostream is used only where a dump into
  // one is compiled.
  template <class Stream>
  void WriteLinesTo(Stream& out) const {
    if constexpr (detail::HasTextForm<T>() && detail::StreamDefined<Stream>()) {
      if (!empty() && out.good()) {
        WriteLines(detail::StreamSink<Stream>{&out});
      }
    }
  }

  Link before_;
  // The last node, or before_ in an empty chain.
  Link* last_ = &before_;
  size_type size_ = 0;
  LINKED_NO_UNIQUE_ADDRESS NodeAlloc nodeAlloc_;
};

template <detail::LegacyInputIterator It,
          class Alloc = std::allocator<typename std::iterator_traits<It>::value_type>>
Chain(It, It, Alloc = Alloc()) -> Chain<typename std::iterator_traits<It>::value_type, Alloc>;

template <class Range,
          class Alloc = std::allocator<std::iter_value_t<detail::RangeIterator<Range>>>>
Chain(from_range_t, Range&&, Alloc = Alloc())
    -> Chain<std::iter_value_t<detail::RangeIterator<Range>>, Alloc>;

}  // namespace linked

#undef LINKED_NO_UNIQUE_ADDRESS

#endif  // LINKED_LIST_CHAIN_HPP_
