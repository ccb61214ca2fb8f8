// SPDX-License-Identifier: MIT
// An element type that can only be moved: an operation that copies an
// element anywhere fails to compile with it.
#ifndef LINKED_TESTS_MOVE_ONLY_HPP_
#define LINKED_TESTS_MOVE_ONLY_HPP_

#include <cstdint>

namespace linked_test {

struct MoveOnly {
  std::int64_t id;
  constexpr explicit MoveOnly(std::int64_t value) : id(value) {}
  MoveOnly(MoveOnly&&) = default;
  MoveOnly& operator=(MoveOnly&&) = default;
  bool operator==(const MoveOnly&) const = default;
};

}  // namespace linked_test

#endif  // LINKED_TESTS_MOVE_ONLY_HPP_
