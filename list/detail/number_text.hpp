// SPDX-License-Identifier: MIT
// The text of every number on a node line, composed without a stream:
// integers in decimal, 128-bit ones included, floating-point values in their
// shortest exact form, bool and char, and an address in hexadecimal; how long
// each can be, and the NaN and sign tests they need. Included by
// list/detail/node_lines.hpp.
#ifndef LINKED_LIST_DETAIL_NUMBER_TEXT_HPP_
#define LINKED_LIST_DETAIL_NUMBER_TEXT_HPP_

#include <bit>
#include <cfloat>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <version>

#include "list/detail/line_buffer.hpp"
#include "list/printable.hpp"

// Where the library's std::to_chars gives long double its own shortest form.
// Others (libc++ 14 among them) lack it or go through double, which loses
// the digits of a long double wider than double: those find it by trial.
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define LINKED_LIBRARY_FORMATS_LONG_DOUBLE 1
#else
#include "list/detail/long_double_trial.hpp"
#define LINKED_LIBRARY_FORMATS_LONG_DOUBLE 0
#endif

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

// The most characters that FormatAddress writes: "0x" and a hex digit per
// nibble of an address.
inline constexpr std::size_t kMaxAddressLength = 2 + 2 * sizeof(std::uintptr_t);

// Writes `address` at `out`, which has room for kMaxAddressLength
// characters, as "0x" and lowercase hexadecimal without leading zeros;
// returns the end of what it wrote.
inline char* FormatAddress(char* out, const void* address) noexcept {
  // Two digits a step, from the back, where std::to_chars takes one: an
  // address has a dozen, and the dump writes one a line.
  static constexpr char kPairs[] =
      "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"
      "202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f"
      "404142434445464748494a4b4c4d4e4f505152535455565758595a5b5c5d5e5f"
      "606162636465666768696a6b6c6d6e6f707172737475767778797a7b7c7d7e7f"
      "808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f"
      "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf"
      "c0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcdddedf"
      "e0e1e2e3e4e5e6e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";
  auto value = reinterpret_cast<std::uintptr_t>(address);
  *out++ = '0';
  *out++ = 'x';
  const auto digits = static_cast<std::size_t>((std::bit_width(value | 1U) + 3) / 4);
  char* const end = out + digits;
  char* at = end;
  for (; value > 0xff; value >>= 8) {
    at -= 2;
    CopyText(at, {kPairs + 2 * (value & 0xff), 2});
  }
  if (value > 0xf) {
    at -= 2;
    CopyText(at, {kPairs + 2 * value, 2});
  } else {
    *--at = kPairs[2 * value + 1];
  }
  return end;
}

inline constexpr bool kLibraryFormatsLongDouble = LINKED_LIBRARY_FORMATS_LONG_DOUBLE;
inline constexpr bool kLongDoubleIsWider =
    FloatFormat<long double>::kDigits > FloatFormat<double>::kDigits;

// Writes the shortest text of the float, double or long double `val` that
// reads back as `val`, at `out`, which has room for MaxValueLength<T>()
// characters; returns the end of what it wrote. Every NaN prints as nan or
// -nan, as std::format prints it, where a library writes nan(snan) for a
// signaling one.
template <StandardFloat T>
char* FormatFloat(char* out, T val) noexcept {
  if (IsNan(val)) {
    return SignBit(val) ? CopyText(out, "-nan") : CopyText(out, "nan");
  }
#if LINKED_LIBRARY_FORMATS_LONG_DOUBLE
  // Without a precision, to_chars writes the shortest exact form.
  return std::to_chars(out, out + MaxValueLength<T>(), val).ptr;
#else
  if constexpr (std::same_as<T, long double> && kLongDoubleIsWider) {
    return FormatLongDoubleByRoundTrip(out, val);
  } else if constexpr (std::same_as<T, long double>) {
    // As wide as double, so double's shortest form is exact.
    return std::to_chars(out, out + MaxValueLength<T>(), static_cast<double>(val)).ptr;
  } else {
    return std::to_chars(out, out + MaxValueLength<T>(), val).ptr;
  }
#endif
}

// Writes the text of `val` at `out`, which has room for MaxValueLength<T>()
// characters; returns the end of what it wrote.
template <ShortText T>
char* FormatValue(char* out, T val) noexcept {
  if constexpr (std::same_as<T, bool>) {
    return val ? CopyText(out, "true") : CopyText(out, "false");
  } else if constexpr (std::same_as<T, char>) {
    *out++ = val;
    return out;
  } else if constexpr (Integer128<T>) {
#ifdef __SIZEOF_INT128__
    return FormatInteger128(out, val);
#endif
  } else if constexpr (StandardFloat<T>) {
    return FormatFloat(out, val);
  } else {
    // Without a base, to_chars writes plain decimal.
    return std::to_chars(out, out + MaxValueLength<T>(), val).ptr;
  }
}

}  // namespace detail
}  // namespace linked

#undef LINKED_FLOAT_BUILTINS
#undef LINKED_LIBRARY_FORMATS_LONG_DOUBLE

#endif  // LINKED_LIST_DETAIL_NUMBER_TEXT_HPP_
