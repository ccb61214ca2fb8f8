// SPDX-License-Identifier: MIT
// The Chain's precondition checks, off by default. Included by the Chain's
// headers; include list/node.hpp.
//
// - Hardened: every precondition the Chain can check in constant time, each
//   a compare and a branch: front() or pop_front() of an empty chain,
//   erase_after() with nothing after its position, end() dereferenced or
//   incremented, an insert or a splice at end(), a splice of a chain into
//   itself, and merge(), splice_after() or a swap that keeps the
//   allocators, between allocators that compare unequal. On where
//   LINKED_HARDENED is defined, or where the standard library checks its
//   own: _GLIBCXX_ASSERTIONS (libstdc++), a libc++ hardening mode
//   (_LIBCPP_HARDENING_MODE, or libc++ 17's _LIBCPP_ENABLE_*_MODE), or
//   _LIBCPP_ENABLE_ASSERTIONS.
// - Debug: the hardened checks, and those that walk: that a splice's
//   position is outside the range that moves, that a range's end follows
//   its start, that a splice's iterator is in the chain it names, and that
//   both chains of a merge are sorted. On where LINKED_DEBUG or
//   _GLIBCXX_DEBUG is defined. They make those members linear in the chain.
//
// A broken precondition ends the program: one line on standard error that
// names the member and what it needs, such as "linked::Chain::front(): the
// chain is empty", then std::abort. Never an exception: the caller broke
// the contract, and no handler of theirs can mend the chain. Set the macros
// the same way for every unit of a program, as the standard library's own:
// units that differ hold two definitions of the same inline functions.
#ifndef LINKED_LIST_DETAIL_CHECKS_HPP_
#define LINKED_LIST_DETAIL_CHECKS_HPP_

#include <version>

#if defined(LINKED_DEBUG) || defined(_GLIBCXX_DEBUG)
#define LINKED_CHECKS_WALK 1
#else
#define LINKED_CHECKS_WALK 0
#endif

#if LINKED_CHECKS_WALK || defined(LINKED_HARDENED) || defined(_GLIBCXX_ASSERTIONS) || \
    (defined(_LIBCPP_ENABLE_ASSERTIONS) && _LIBCPP_ENABLE_ASSERTIONS) ||              \
    (defined(_LIBCPP_ENABLE_HARDENED_MODE) && _LIBCPP_ENABLE_HARDENED_MODE) ||        \
    (defined(_LIBCPP_ENABLE_SAFE_MODE) && _LIBCPP_ENABLE_SAFE_MODE) ||                \
    (defined(_LIBCPP_ENABLE_DEBUG_MODE) && _LIBCPP_ENABLE_DEBUG_MODE) ||              \
    (defined(_LIBCPP_HARDENING_MODE) && defined(_LIBCPP_HARDENING_MODE_NONE) &&       \
     _LIBCPP_HARDENING_MODE != _LIBCPP_HARDENING_MODE_NONE)
#define LINKED_CHECKS 1
#include <cstdio>
#include <cstdlib>
#else
#define LINKED_CHECKS 0
#endif

namespace linked {
namespace detail {

#if LINKED_CHECKS
// Ends the program, `line` (a whole line) on standard error first.
[[noreturn]] inline void BrokenPrecondition(const char* line) noexcept {
  static_cast<void>(std::fputs(line, stderr));
  std::abort();
}
#endif

}  // namespace detail
}  // namespace linked

// Ends the program with "`member`: `need`" where `condition` is false, and
// is nothing where checks are off. In constant evaluation a broken
// precondition stops the compile, as any call of a function that is not
// constexpr does. `walk` is a check that costs a walk of the chain.
#if LINKED_CHECKS
#define LINKED_EXPECT(condition, member, need) \
  ((condition) ? static_cast<void>(0)          \
               : ::linked::detail::BrokenPrecondition("linked::Chain::" member ": " need "\n"))
#else
#define LINKED_EXPECT(condition, member, need) static_cast<void>(0)
#endif
#if LINKED_CHECKS_WALK
#define LINKED_EXPECT_WALK(condition, member, need) LINKED_EXPECT(condition, member, need)
#else
#define LINKED_EXPECT_WALK(condition, member, need) static_cast<void>(0)
#endif

#undef LINKED_CHECKS
#undef LINKED_CHECKS_WALK

#endif  // LINKED_LIST_DETAIL_CHECKS_HPP_
