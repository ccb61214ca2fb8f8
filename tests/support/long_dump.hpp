// SPDX-License-Identifier: MIT
// The chains that long_dump prints, shared with the test that checks what
// arrives. The long one: 41 strings of 1,000 to 40,000 characters, short and
// long mixed, about 580 KB in all; each repeats one capital letter, the next
// string another, so that a lost, cut or reordered line shows. The numbers:
// 0 to 9,999, about 230 KB.
#ifndef LINKED_TESTS_LONG_DUMP_HPP_
#define LINKED_TESTS_LONG_DUMP_HPP_

#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

#include <cstddef>
#include <string>

// Whether long_dump has its modes beyond the plain one: they need POSIX's
// non-blocking descriptors, signals and thread cancellation, which a
// <unistd.h> that defines _POSIX_VERSION promises (MinGW's does not).
#if defined(_POSIX_VERSION)
#define LINKED_LONG_DUMP_POSIX_MODES 1
#else
#define LINKED_LONG_DUMP_POSIX_MODES 0
#endif

inline constexpr std::size_t kLongDumpNodes = 41;
inline constexpr std::size_t kNumberDumpNodes = 10'000;

// Returns the value of the node at `position`.
inline std::string LongDumpValue(std::size_t position) {
  // 17 steps through all 41 residues, so the lengths come in mixed order.
  const std::size_t step = position * 17 % kLongDumpNodes;
  return std::string(1'000 + 39'000 * step * step / 1'600, static_cast<char>('A' + position % 26));
}

#endif  // LINKED_TESTS_LONG_DUMP_HPP_
