// SPDX-License-Identifier: MIT
// The text of numbers and links on a node line: how long each can be, NaNs
// and signs, 128-bit integers in decimal, and a successor's address in
// hexadecimal. Included by list/node.hpp.
#ifndef LINKED_LIST_DETAIL_NUMBER_TEXT_HPP_
#define LINKED_LIST_DETAIL_NUMBER_TEXT_HPP_

#include <cfloat>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "list/detail/line_buffer.hpp"
#include "list/printable.hpp"

// The compiler's own tests of a floating-point value spare every unit that
// includes the list the thousands of lines of <cmath>.
#ifdef __has_builtin
#if __has_builtin(__builtin_isnan) && __has_builtin(__builtin_isinf) && \
    __has_builtin(__builtin_signbit)
#define LINKED_FLOAT_BUILTINS 1
#endif
#endif
#ifndef LINKED_FLOAT_BUILTINS
#include <cmath>
#define LINKED_FLOAT_BUILTINS 0
#endif

namespace linked {
namespace detail {

// std::isnan, std::isinf and std::signbit, for float, double and long double.
template <StandardFloat T>
constexpr bool IsNan(T val) noexcept {
#if LINKED_FLOAT_BUILTINS
  return __builtin_isnan(val) != 0;
#else
  return std::isnan(val);
#endif
}

template <StandardFloat T>
constexpr bool IsInf(T val) noexcept {
#if LINKED_FLOAT_BUILTINS
  return __builtin_isinf(val) != 0;
#else
  return std::isinf(val);
#endif
}

template <StandardFloat T>
constexpr bool SignBit(T val) noexcept {
#if LINKED_FLOAT_BUILTINS
  return __builtin_signbit(val) != 0;
#else
  return std::signbit(val);
#endif
}

// What the text of a float, double or long double needs of its format, from
// <cfloat>: std::numeric_limits would bring <limits>, which costs a unit
// that includes the list more to compile than this whole header.
template <StandardFloat T>
struct FloatFormat;
template <>
struct FloatFormat<float> {
  static constexpr int kDigits = FLT_MANT_DIG;  // of the significand, in bits
  static constexpr int kMaxDigits10 = FLT_DECIMAL_DIG;
  static constexpr int kMaxExponent10 = FLT_MAX_10_EXP;
  static constexpr int kMinExponent10 = FLT_MIN_10_EXP;
};
template <>
struct FloatFormat<double> {
  static constexpr int kDigits = DBL_MANT_DIG;
  static constexpr int kMaxDigits10 = DBL_DECIMAL_DIG;
  static constexpr int kMaxExponent10 = DBL_MAX_10_EXP;
  static constexpr int kMinExponent10 = DBL_MIN_10_EXP;
};
template <>
struct FloatFormat<long double> {
  static constexpr int kDigits = LDBL_MANT_DIG;
  static constexpr int kMaxDigits10 = LDBL_DECIMAL_DIG;
  static constexpr int kMaxExponent10 = LDBL_MAX_10_EXP;
  static constexpr int kMinExponent10 = LDBL_MIN_10_EXP;
};

// The digits of the largest decimal exponent of a T in scientific form, at
// least two as printf writes them: that of its largest value or of its
// smallest subnormal one, whose exponent lies at most max_digits10 below
// min_exponent10.
template <StandardFloat T>
consteval std::size_t ExponentDigits() {
  using Format = FloatFormat<T>;
  int largest = Format::kMaxExponent10;
  if (Format::kMaxDigits10 - Format::kMinExponent10 > largest) {
    largest = Format::kMaxDigits10 - Format::kMinExponent10;
  }
  std::size_t digits = 0;
  for (; largest != 0; largest /= 10) {
    ++digits;
  }
  return digits < 2 ? 2 : digits;
}

// The decimal digits of the largest value of the integer type T, and so of
// its lowest, a power of two, one more in magnitude.
template <class T>
consteval std::size_t DecimalDigits() {
  using Unsigned = std::make_unsigned_t<T>;
  auto largest = static_cast<Unsigned>(-1);
  if constexpr (std::is_signed_v<T>) {
    largest = static_cast<Unsigned>(largest / 2);
  }
  std::size_t digits = 0;
  do {
    ++digits;
    largest = static_cast<Unsigned>(largest / 10);
  } while (largest != 0);
  return digits;
}

// The most characters that FormatValue writes for a T.
template <ShortText T>
consteval std::size_t MaxValueLength() {
  if constexpr (std::same_as<T, bool>) {
    return 5;  // "false"
  } else if constexpr (std::same_as<T, char>) {
    return 1;
  } else if constexpr (Integer128<T>) {
    return 1 + 39;  // a sign and the 39 digits of 2^128 - 1
  } else if constexpr (DecimalInteger<T>) {
    return 1 + DecimalDigits<T>();  // a sign and the digits
  } else {
    // The shortest form is never longer than the scientific one: a sign,
    // up to max_digits10 digits and their point, "e-" and the exponent.
    return 1 + FloatFormat<T>::kMaxDigits10 + 1 + 2 + ExponentDigits<T>();
  }
}

#ifdef __SIZEOF_INT128__
// std::to_chars takes 128-bit integers only in the GNU dialects, so they
// get a digit loop of their own.
template <Integer128 T>
char* FormatInteger128(char* out, T val) noexcept {
  UInt128 magnitude = static_cast<UInt128>(val);
  if (val < 0) {
    *out++ = '-';
    magnitude = 0 - magnitude;  // also right for the lowest value
  }
  char digits[39];
  char* first = digits + sizeof digits;
  do {
    *--first = static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  for (; first != digits + sizeof digits; ++first) {
    *out++ = *first;
  }
  return out;
}
#endif

// The link part of a node line is "<nil>" or "0x" and up to one hex digit
// per nibble of an address.
inline constexpr std::size_t kMaxLinkLength = 2 + 2 * sizeof(std::uintptr_t);

// Writes the link part of a node line at `out`, which has room for
// kMaxLinkLength characters; returns the end of what it wrote.
inline char* FormatLink(char* out, const void* next) noexcept {
  if (next == nullptr) {
    return CopyText(out, "<nil>");
  }
  *out++ = '0';
  *out++ = 'x';
  return std::to_chars(out, out + kMaxLinkLength - 2, reinterpret_cast<std::uintptr_t>(next), 16)
      .ptr;
}

// What follows the value on a node line: " ", the link, "}" and the line
// feed.
inline constexpr std::size_t kMaxLineEndLength = 1 + kMaxLinkLength + 2;

// Writes the end of a node line at `out`, which has room for
// kMaxLineEndLength characters; returns the end of what it wrote.
inline char* FormatLineEnd(char* out, const void* next) noexcept {
  *out++ = ' ';
  out = FormatLink(out, next);
  *out++ = '}';
  *out++ = '\n';
  return out;
}

}  // namespace detail
}  // namespace linked

#undef LINKED_FLOAT_BUILTINS

#endif  // LINKED_LIST_DETAIL_NUMBER_TEXT_HPP_
