// SPDX-License-Identifier: MIT
// How a chain relinks: linking and unlinking a node or a run, taking and
// swapping heads, reversing, one merge that merge() and sort() share, the
// merge sort, and the erasing walks, which free a run through a callback.
// None of it allocates, constructs or compares a T itself: nodes come from
// and go back to the caller (list/detail/chain_base.hpp), and a comparison
// or a predicate is handed two links or one. Included by
// list/detail/chain_base.hpp; include list/node.hpp.
//
// Each function keeps the head exact: its last node and its size follow
// every link made or undone, so that a Chain never walks to find either.
#ifndef LINKED_LIST_DETAIL_LINK_ALGORITHMS_HPP_
#define LINKED_LIST_DETAIL_LINK_ALGORITHMS_HPP_

#include <climits>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "list/detail/chain_node.hpp"
#include "list/detail/node_walks.hpp"

namespace linked {
namespace detail {

template <class VoidPtr>
struct LinkAlgorithms {
  using Link = ChainLink<VoidPtr>;
  using LinkPtr = typename Link::Pointer;
  using Head = ChainHead<VoidPtr>;

  // A run of `count` nodes linked first to last, in no chain (yet).
  struct Detached {
    LinkPtr first = nullptr;
    LinkPtr last = nullptr;
    std::size_t count = 0;
  };

  // Links `node` behind `pos`; returns it. Whether it is the new last node
  // is read from the link it takes over, already in hand.
  static constexpr LinkPtr LinkAfter(Head& head, LinkPtr pos, LinkPtr node) noexcept {
    const LinkPtr next = pos->next;
    node->next = next;
    pos->next = node;
    if (next == nullptr) {
      head.last = node;
    }
    ++head.size;
    return node;
  }
  // Links the run `run` behind `pos`; returns its last node, or `pos` for an
  // empty run.
  static constexpr LinkPtr LinkAfter(Head& head, LinkPtr pos, const Detached& run) noexcept {
    if (run.count == 0) {
      return pos;
    }
    const LinkPtr next = pos->next;
    run.last->next = next;
    pos->next = run.first;
    if (next == nullptr) {
      head.last = run.last;
    }
    head.size += run.count;
    return run.last;
  }

  // Links `node`, or the run `run`, behind the last node: an append, where
  // nothing follows what is linked. `node->next` and `run.last->next` are
  // null, as a node or a run is made.
  static constexpr LinkPtr LinkLast(Head& head, LinkPtr node) noexcept {
    head.LastOrBefore()->next = node;
    head.last = node;
    ++head.size;
    return node;
  }
  static constexpr void LinkLast(Head& head, const Detached& run) noexcept {
    if (run.count != 0) {
      head.LastOrBefore()->next = run.first;
      head.last = run.last;
      head.size += run.count;
    }
  }

  // Unlinks the `count` nodes from `prev`'s successor to `last`, which stay
  // linked to each other.
  static constexpr void UnlinkAfter(Head& head, LinkPtr prev, LinkPtr last,
                                    std::size_t count) noexcept {
    const LinkPtr next = last->next;
    prev->next = next;
    head.size -= count;
    if (next == nullptr) {
      head.last = head.AsLast(prev);
    }
  }

  // Unlinks every node of `head`, leaving it empty; returns them as a run.
  static constexpr Detached UnlinkAll(Head& head) noexcept {
    const Detached run{std::exchange(head.before.next, nullptr), std::exchange(head.last, nullptr),
                       std::exchange(head.size, 0)};
    return run;
  }

  // Hands `free` the nodes between `prev` and `stop`, which stay, and unlinks
  // them; with a null `stop`, every node behind `prev`, which becomes the
  // last.
  template <class Free>
  static constexpr void EraseBetween(Head& head, LinkPtr prev, LinkPtr stop, Free free) noexcept {
    const LinkPtr doomed = prev->next;
    prev->next = stop;
    if (stop == nullptr) {
      head.last = head.AsLast(prev);
    }
    head.size -= FreeRun(std::to_address(doomed), std::to_address(stop), free);
  }

  // Moves every node of `from` into `into`, which holds none; `from` is
  // left empty.
  //
  // The three words pass through general registers. Left to itself, g++
  // moves the first and last links together in one 16-byte vector register,
  // two instructions fewer for a move and a move back. But a load of what a
  // vector register just stored waits for the store, where the same words
  // stored from general registers reach the load at once (CPUs that rename
  // memory do it for general registers only): on an AMD EPYC, a move and a
  // move back took 2.26 ns so, and 0.95 ns this way (bench/chain_benchmark).
  // The empty asm statement costs no instruction; it only tells the
  // compiler that the words are in general registers there.
  static constexpr void Take(Head& into, Head& from) noexcept {
    LinkPtr first = std::exchange(from.before.next, nullptr);
    LinkPtr last = std::exchange(from.last, nullptr);
    std::size_t size = std::exchange(from.size, 0);
#if defined(__GNUC__)
    if constexpr (std::is_pointer_v<LinkPtr>) {
      if (!std::is_constant_evaluated()) {
        asm("" : "+r"(first), "+r"(last), "+r"(size));
      }
    }
#endif
    into.before.next = first;
    into.last = last;
    into.size = size;
  }

  // Exchanges the nodes of two heads.
  static constexpr void Swap(Head& left, Head& right) noexcept {
    std::swap(left.before.next, right.before.next);
    std::swap(left.last, right.last);
    std::swap(left.size, right.size);
  }

  // Reverses the order of the nodes. Walks the chain once.
  static constexpr void Reverse(Head& head) noexcept {
    const LinkPtr first = head.before.next;
    LinkPtr reversed = nullptr;
    for (LinkPtr currPos = first; currPos != nullptr;) {
      const LinkPtr next = currPos->next;
      currPos->next = reversed;
      reversed = currPos;
      currPos = next;
    }
    head.before.next = reversed;
    if (first != nullptr) {
      head.last = first;
    }
  }

  // Frees, through `free`, every node for which `pred(link)` is true;
  // returns how many. The nodes taken are kept aside and freed after the
  // walk, so `pred` may still look at their values; if `pred` throws, those
  // taken so far are freed and the rest stay, with the head exact.
  template <class Pred, class Free>
  static constexpr std::size_t RemoveIf(Head& head, Pred& pred, Free free) {
    Doomed<Free> doomed(head, free);
    LinkPtr prev = head.Before();
    while (prev->next != nullptr) {
      if (pred(prev->next)) {
        doomed.Take(prev);
      } else {
        prev = prev->next;
      }
    }
    head.last = head.AsLast(prev);
    return doomed.Count();
  }

  // Frees, as RemoveIf does, every node for which `pred(kept, link)` is
  // true, where `kept` is the last node before it that stays; returns how
  // many.
  template <class Pred, class Free>
  static constexpr std::size_t Unique(Head& head, Pred& pred, Free free) {
    Doomed<Free> doomed(head, free);
    if (head.size == 0) {
      return 0;
    }
    LinkPtr kept = head.before.next;
    while (kept->next != nullptr) {
      if (pred(kept, kept->next)) {
        doomed.Take(kept);
      } else {
        kept = kept->next;
      }
    }
    head.last = kept;
    return doomed.Count();
  }

  // Moves every node of `from` into `into`, both sorted by `less(link,
  // link)`, where it belongs: stable, so that of equal elements those of
  // `into` come first. Walks both once, and compares at most
  // into.size + from.size - 1 times. If a comparison throws, every node is
  // in one of the two, each head exact.
  template <class Less>
  static constexpr void Merge(Head& into, Head& from, Less& less) {
    // On a throw `from` keeps the nodes not yet moved, which are counted
    // then; a merge that ends has moved them all.
    struct Settle {
      Head& into;
      Head& from;
      std::size_t fromSize;
      constexpr ~Settle() {
        std::size_t left = 0;
        for (LinkPtr currPos = from.before.next; currPos != nullptr; currPos = currPos->next) {
          ++left;
        }
        into.size += fromSize - left;
        from.size = left;
        if (left == 0) {
          from.last = nullptr;
        }
      }
    } settle{into, from, from.size};
    MergeRuns(into.Before(), into.last, from.Before(), from.last, less);
  }

  // Sorts the nodes by `less(link, link)`, stable, in O(n log n)
  // comparisons, without allocating. If a comparison throws, every node
  // stays in the chain, in an unspecified order, the head exact.
  template <class Less>
  static constexpr void Sort(Head& head, Less& less) {
    if (head.size < 2) {
      return;
    }
    Sorter<Less> sorter(head, less);
    sorter.Sort();
  }

 private:
  // Merges the run after `from`, which ends at `fromLast`, into the run
  // after `into`, which ends at `intoLast`, and leaves `from` empty; of
  // equal elements, those of `into` come first. It walks `into` up to where
  // `from`'s first node goes, then takes every node of `from` that goes
  // there as one run, and so on: three stores for each run moved, none for
  // each node. Nodes are relinked only between comparisons, so that when one
  // throws both runs are whole; `intoLast` changes only when the rest of
  // `from` goes behind it whole.
  template <class Less>
  static constexpr void MergeRuns(LinkPtr into, LinkPtr& intoLast, LinkPtr from, LinkPtr fromLast,
                                  Less& less) {
    LinkPtr prev = into;  // the last node known to go first
    for (LinkPtr first = from->next; first != nullptr; first = from->next) {
      while (prev->next != nullptr && !less(first, prev->next)) {
        prev = prev->next;
      }
      const LinkPtr stop = prev->next;
      if (stop == nullptr) {
        prev->next = first;
        from->next = nullptr;
        intoLast = fromLast;
        return;
      }
      // `first` goes before `stop`, and so may the nodes behind it.
      LinkPtr last = first;
      while (last->next != nullptr && less(last->next, stop)) {
        last = last->next;
      }
      from->next = last->next;
      last->next = stop;
      prev->next = first;
      // What `from` holds now goes after `stop`, which was compared with it.
      prev = stop;
    }
  }

  // The nodes that RemoveIf and Unique take out, kept linked to each other
  // and freed at the end of the walk, or as an exception leaves; the
  // head's size goes down by their count then, once. The walk sets the
  // last node when it ends: a node it takes is the last only at the end,
  // so a predicate that throws leaves the last node in place.
  template <class Free>
  class Doomed {
   public:
    constexpr Doomed(Head& head, Free& free) noexcept : head_(head), free_(free) {}
    Doomed(const Doomed&) = delete;
    Doomed& operator=(const Doomed&) = delete;
    constexpr ~Doomed() {
      FreeRun(std::to_address(first_), nullptr, free_);
      head_.size -= count_;
    }

    // Takes the node after `prev` out of the chain.
    constexpr void Take(LinkPtr prev) noexcept {
      const LinkPtr taken = prev->next;
      prev->next = taken->next;
      taken->next = first_;
      first_ = taken;
      ++count_;
    }
    [[nodiscard]] constexpr std::size_t Count() const noexcept { return count_; }

   private:
    Head& head_;
    Free& free_;
    LinkPtr first_ = nullptr;
    std::size_t count_ = 0;
  };

  // A stable merge sort that relinks, top down by count: the first half of
  // the nodes is sorted, then the second, then the two runs are merged, so
  // that every merge is of runs of equal size, give or take one, and the
  // comparisons are as few as a merge sort's can be. The nodes are taken
  // from the chain in order, as the recursion reaches them, so that no pass
  // walks the chain to split it, and each run is merged while it is still
  // in the cache. Each run knows its last node, so the sorted chain's last
  // is known without a walk. Every run lives in the sorter, one pair to a
  // level of the recursion, so that if a comparison throws, the destructor
  // links every run, and the nodes not yet reached, back into the chain.
  template <class Less>
  class Sorter {
    // Nodes linked first to last behind `head`, and the last of them.
    struct Run {
      Link head;
      LinkPtr last = nullptr;
    };

   public:
    constexpr Sorter(Head& chain, Less& less) noexcept
        : chain_(chain), less_(less), rest_(chain.before.next) {
      chain.before.next = nullptr;
    }
    Sorter(const Sorter&) = delete;
    Sorter& operator=(const Sorter&) = delete;

    constexpr void Sort() {
      SortInto(sorted_, 0, chain_.size);
      chain_.before.next = sorted_.head.next;
      chain_.last = sorted_.last;
      done_ = true;
    }

    // Only a throwing comparison leaves nodes in the runs: they all go back
    // into the chain, in no particular order.
    constexpr ~Sorter() {
      if (done_) {
        return;
      }
      LinkPtr tail = chain_.Before();
      const auto append = [&tail](LinkPtr first) {
        tail->next = first;
        while (tail->next != nullptr) {
          tail = tail->next;
        }
      };
      append(sorted_.head.next);
      for (std::size_t level = 0; level < kLevels; ++level) {
        append(first_[level].head.next);
        append(second_[level].head.next);
      }
      append(rest_);
      chain_.last = tail;  // a node: only a chain of two or more is sorted
    }

   private:
    // Sorts the next `count` nodes (at least one) into `into`, which is
    // empty, the halves held at `level` while they are merged.
    constexpr void SortInto(Run& into, std::size_t level, std::size_t count) {
      if (count <= 2) {
        // One node, or two, in order: a recursion down to single nodes
        // would cost a call for each.
        const LinkPtr first = rest_;
        const LinkPtr last = count == 1 ? first : first->next;
        into.head.next = first;
        into.last = last;
        rest_ = last->next;
        last->next = nullptr;
        if (count == 2 && less_(last, first)) {
          into.head.next = last;
          last->next = first;
          first->next = nullptr;
          into.last = first;
        }
        return;
      }
      Run& first = first_[level];
      Run& second = second_[level];
      SortInto(first, level + 1, count / 2);
      SortInto(second, level + 1, count - count / 2);
      MergeRuns(PointerTo<LinkPtr>(first.head), first.last, PointerTo<LinkPtr>(second.head),
                second.last, less_);
      into.head.next = std::exchange(first.head.next, nullptr);
      into.last = first.last;
    }

    // A chain's size halves at each level: 64 levels hold any.
    static constexpr std::size_t kLevels = sizeof(std::size_t) * CHAR_BIT;

    Head& chain_;
    Less& less_;
    LinkPtr rest_;
    Run sorted_;
    Run first_[kLevels];
    Run second_[kLevels];
    bool done_ = false;
  };
};

}  // namespace detail
}  // namespace linked

#endif  // LINKED_LIST_DETAIL_LINK_ALGORITHMS_HPP_
