// SPDX-License-Identifier: MIT
// An allocator that records every call in a ledger, for the tests that check
// where each node came from and that it went back there.
#ifndef LINKED_TESTS_COUNTING_ALLOCATOR_HPP_
#define LINKED_TESTS_COUNTING_ALLOCATOR_HPP_

#include <cstddef>
#include <map>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// What a CountingAllocator and all its copies and rebinds did, in one place.
struct Ledger {
  // Addresses handed out and not yet given back, with their sizes in bytes.
  std::map<const void*, std::size_t> live;
  int allocations = 0;
  int deallocations = 0;
  int constructs = 0;
  int destroys = 0;
  // Deallocations of an address not handed out, or with another size.
  int wrongFrees = 0;
  // How many more allocations succeed before allocate throws
  // std::bad_alloc; negative: all of them.
  int allocationsLeft = -1;
  // Where a container's copy takes its nodes from, through
  // select_on_container_copy_construction; null: this ledger.
  Ledger* copies = nullptr;
};

// Allocates from std::allocator and records every call in a Ledger. Two are
// equal when they share a ledger. `CopyPropagates`, `MovePropagates` and
// `SwapPropagates` say whether a container's copy assignment, move
// assignment and swap hand it on, as propagate_on_container_*; the tests
// set them apart to see that each is read where it belongs.
template <class T, class CopyPropagates = std::false_type, class MovePropagates = CopyPropagates,
          class SwapPropagates = CopyPropagates>
class CountingAllocator {
 public:
  using value_type = T;
  using propagate_on_container_copy_assignment = CopyPropagates;
  using propagate_on_container_move_assignment = MovePropagates;
  using propagate_on_container_swap = SwapPropagates;

  explicit CountingAllocator(Ledger& ledger) noexcept : ledger_(&ledger) {}
  template <class U>
  // Implicit, as rebinding needs.
  CountingAllocator(
      const CountingAllocator<U, CopyPropagates, MovePropagates, SwapPropagates>& other) noexcept
      : ledger_(&other.ledger()) {}

  T* allocate(std::size_t n) {
#if __cpp_exceptions
    if (ledger_->allocationsLeft == 0) {
      throw std::bad_alloc();
    }
#endif
    if (ledger_->allocationsLeft > 0) {
      --ledger_->allocationsLeft;
    }
    T* const storage = std::allocator<T>().allocate(n);
    ledger_->live.emplace(storage, n * sizeof(T));
    ++ledger_->allocations;
    return storage;
  }

  void deallocate(T* storage, std::size_t n) noexcept {
    const auto found = ledger_->live.find(storage);
    if (found == ledger_->live.end() || found->second != n * sizeof(T)) {
      ++ledger_->wrongFrees;
    } else {
      ledger_->live.erase(found);
    }
    ++ledger_->deallocations;
    std::allocator<T>().deallocate(storage, n);
  }

  template <class U, class... Args>
  void construct(U* storage, Args&&... args) {
    std::construct_at(storage, std::forward<Args>(args)...);
    ++ledger_->constructs;
  }

  template <class U>
  void destroy(U* object) noexcept {
    std::destroy_at(object);
    ++ledger_->destroys;
  }

  CountingAllocator select_on_container_copy_construction() const noexcept {
    return CountingAllocator(ledger_->copies != nullptr ? *ledger_->copies : *ledger_);
  }

  Ledger& ledger() const noexcept { return *ledger_; }
  friend bool operator==(const CountingAllocator&, const CountingAllocator&) = default;

 private:
  Ledger* ledger_;
};

#endif  // LINKED_TESTS_COUNTING_ALLOCATOR_HPP_
