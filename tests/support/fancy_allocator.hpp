// SPDX-License-Identifier: MIT
// An allocator whose pointer is a class, as an allocator for shared memory
// or a debugging heap has: FancyPointer offers only what the allocator
// requirements ask of one (null, comparison, ->, *, pointer_to and the
// conversions a raw pointer allows) and cannot be made from a raw address,
// so that a container that stores a raw pointer anywhere, or makes a fancy
// one from a raw one, fails to compile against it.
#ifndef LINKED_TESTS_FANCY_ALLOCATOR_HPP_
#define LINKED_TESTS_FANCY_ALLOCATOR_HPP_

#include <concepts>
#include <cstddef>
#include <memory>
#include <type_traits>

template <class T>
class FancyPointer {
 public:
  using element_type = T;
  using difference_type = std::ptrdiff_t;

  FancyPointer() = default;
  FancyPointer(std::nullptr_t) noexcept {}  // NOLINT(google-explicit-constructor): as T* does
  // From a pointer to a derived type, or to void from any, as T* converts.
  template <class U>
  requires std::convertible_to<U*, T*> FancyPointer(const FancyPointer<U>& other)
  noexcept  // NOLINT(google-explicit-constructor)
      : raw_(other.operator->()) {}
  // To a derived type, as static_cast does.
  template <class U>
  requires(!std::convertible_to<U*, T*> &&
           requires(U * raw) {
             static_cast<T*>(raw);
           }) explicit FancyPointer(const FancyPointer<U>& other) noexcept
      : raw_(static_cast<T*>(other.operator->())) {}

  static FancyPointer pointer_to(std::conditional_t<std::is_void_v<T>, char, T>& object) noexcept
      requires(!std::is_void_v<T>) {
    FancyPointer pointer;
    pointer.raw_ = std::addressof(object);
    return pointer;
  }

  T* operator->() const noexcept { return raw_; }
  template <class U = T>
  requires(!std::is_void_v<U>) U& operator*() const noexcept { return *raw_; }
  explicit operator bool() const noexcept { return raw_ != nullptr; }

  friend bool operator==(const FancyPointer&, const FancyPointer&) = default;
  friend bool operator==(const FancyPointer& pointer, std::nullptr_t) noexcept {
    return pointer.raw_ == nullptr;
  }

 private:
  template <class>
  friend class FancyAllocator;

  T* raw_ = nullptr;
};

// Allocates from std::allocator, handing out FancyPointers. Stateless, so
// that any two are equal.
template <class T>
class FancyAllocator {
 public:
  using value_type = T;
  using pointer = FancyPointer<T>;

  FancyAllocator() = default;
  template <class U>
  FancyAllocator(const FancyAllocator<U>& /*other*/) noexcept {
  }  // NOLINT(google-explicit-constructor)

  pointer allocate(std::size_t n) {
    pointer storage;
    storage.raw_ = std::allocator<T>().allocate(n);
    return storage;
  }
  void deallocate(pointer storage, std::size_t n) noexcept {
    std::allocator<T>().deallocate(storage.raw_, n);
  }

  friend bool operator==(const FancyAllocator&, const FancyAllocator&) = default;
};

#endif  // LINKED_TESTS_FANCY_ALLOCATOR_HPP_
