// SPDX-License-Identifier: MIT
// What a linked::Chain is made of: the link every node begins with, the node
// that holds a value behind its link, the iterator that walks the values,
// and the head a chain keeps, with its last node and its size. No
// allocator and no algorithm: those are list/detail/chain_base.hpp's and
// list/detail/link_algorithms.hpp's. Included by the Chain's other headers;
// include list/node.hpp.
//
// `VoidPtr` is the void pointer of the chain's allocator. Every link is held
// as that pointer rebound to the link type: a raw pointer for
// std::allocator, and for an allocator with a fancy pointer (one that stays
// valid wherever the memory is mapped, say) that pointer, so that a chain in
// such memory holds no raw address.
#ifndef LINKED_LIST_DETAIL_CHAIN_NODE_HPP_
#define LINKED_LIST_DETAIL_CHAIN_NODE_HPP_

#include <cstddef>
#include <type_traits>

#include "list/detail/checks.hpp"
#include "list/detail/standard_parts.hpp"

namespace linked {

template <class T, class Alloc>
class Chain;

namespace detail {

// What every node begins with, and what a chain holds before its first node,
// so that every insert and erase is "after" a link and the empty chain needs
// no case of its own.
template <class VoidPtr>
struct ChainLink {
  using Pointer = typename std::pointer_traits<VoidPtr>::template rebind<ChainLink>;

  Pointer next = nullptr;
};

// A node: its link, then storage for its value. The chain constructs and
// destroys the value itself, through its allocator, so that the allocator's
// construct sees the value (a std::pmr allocator hands it its resource).
template <class T, class VoidPtr>
struct ChainNode : ChainLink<VoidPtr> {
  union {
    T val;
  };
  constexpr ChainNode() noexcept {}
  ChainNode(const ChainNode&) = delete;
  ChainNode& operator=(const ChainNode&) = delete;
  constexpr ~ChainNode() {}
};

// Returns `link` as a pointer of type `Pointer`: the pointer that the chain
// stores for an address it has in hand, such as that of its own head.
template <class Pointer, class Link>
constexpr Pointer PointerTo(Link& link) noexcept {
  return std::pointer_traits<Pointer>::pointer_to(link);
}

// Returns `node`'s link as a pointer of type `Pointer`. A raw pointer is
// converted rather than taken from the address of the link: g++ 12 loses
// track, in constant evaluation, of an allocation reached through that
// address, and rejects the node's deallocation.
template <class Pointer, class NodeType>
constexpr Pointer LinkPointerTo(NodeType* node) noexcept {
  if constexpr (std::is_pointer_v<Pointer>) {
    return node;
  } else {
    return PointerTo<Pointer>(
        static_cast<typename std::pointer_traits<Pointer>::element_type&>(*node));
  }
}

// The value of the node that `link` begins.
template <class T, class VoidPtr, class LinkPtr>
constexpr T& ValueAt(const LinkPtr& link) noexcept {
  return static_cast<ChainNode<T, VoidPtr>*>(std::to_address(link))->val;
}

// What a chain keeps beside its nodes: the link before the first node, which
// before_begin() points to, the last node, and the count of nodes. An empty
// chain's last is null, so that a head holds no address of its own and moves
// as three plain words: link_algorithms.hpp's Take and Swap only copy them.
template <class VoidPtr>
struct ChainHead {
  using Link = ChainLink<VoidPtr>;
  using LinkPtr = typename Link::Pointer;

  ChainHead() = default;
  ChainHead(const ChainHead&) = delete;
  ChainHead& operator=(const ChainHead&) = delete;
  constexpr ~ChainHead() = default;

  // The link before the first node, as the chain stores it. Only a chain
  // that may change writes through it; a const one hands it out in
  // read-only iterators.
  constexpr LinkPtr Before() const noexcept {
    return PointerTo<LinkPtr>(const_cast<Link&>(before));
  }
  // The link to append behind: the last node, or Before() when empty.
  constexpr LinkPtr LastOrBefore() const noexcept { return last != nullptr ? last : Before(); }
  // What `last` holds when `link` ends the chain: null where that is
  // Before().
  constexpr LinkPtr AsLast(LinkPtr link) const noexcept {
    return link == Before() ? LinkPtr(nullptr) : link;
  }

  Link before;
  LinkPtr last = nullptr;
  std::size_t size = 0;
};

// Walks the values of a chain forward, from a link: before_begin() is the
// chain's own link, end() a null one. Nothing it offers reaches a link.
// `IsConst` is std::true_type for a read-only walk, std::false_type
// otherwise: a type of std's rather than a bool, so that std is among the
// iterator's associated namespaces and unqualified calls such as
// next(it) or distance(first, last) find std's, as they do for a
// forward_list's iterators.
template <class T, class VoidPtr, class IsConst>
class ChainIterator {
  using LinkPtr = typename ChainLink<VoidPtr>::Pointer;
  static constexpr bool kConst = IsConst::value;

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
  constexpr operator ChainIterator<T, VoidPtr, std::true_type>() const noexcept requires(!kConst) {
    return ChainIterator<T, VoidPtr, std::true_type>(link_);
  }

  constexpr reference operator*() const noexcept {
    LINKED_EXPECT(link_ != nullptr, "iterator::operator*()", "the iterator is end()");
    return ValueAt<T, VoidPtr>(link_);
  }
  constexpr pointer operator->() const noexcept { return std::addressof(**this); }

  constexpr ChainIterator& operator++() noexcept {
    LINKED_EXPECT(link_ != nullptr, "iterator::operator++()", "the iterator is end()");
    link_ = link_->next;
    return *this;
  }
  constexpr ChainIterator operator++(int) noexcept {
    const ChainIterator before = *this;
    ++*this;
    return before;
  }

  // constexpr where the pointer's == is, as a defaulted comparison is.
  friend bool operator==(const ChainIterator&, const ChainIterator&) = default;

 private:
  template <class, class>
  friend class linked::Chain;
  friend class ChainIterator<T, VoidPtr, std::bool_constant<!kConst>>;

  constexpr explicit ChainIterator(LinkPtr link) noexcept : link_(link) {}

  // Not const even in a read-only iterator: the chain that made it may
  // relink after it, and only the chain can reach it.
  LinkPtr link_ = nullptr;
};

}  // namespace detail
}  // namespace linked

#endif  // LINKED_LIST_DETAIL_CHAIN_NODE_HPP_
