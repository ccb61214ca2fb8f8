// SPDX-License-Identifier: MIT
// The shortest text of a long double wider than double, found by trial, for
// a standard library whose std::to_chars cannot format one (libc++ 14).
// Included by list/detail/number_text.hpp where the library lacks it, and by
// the tests everywhere; it needs nothing of the list but CopyText, so that
// the number text includes it and not the other way round.
#ifndef LINKED_LIST_DETAIL_LONG_DOUBLE_TRIAL_HPP_
#define LINKED_LIST_DETAIL_LONG_DOUBLE_TRIAL_HPP_

#include <bit>
#include <cassert>
#include <cfenv>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "list/detail/line_buffer.hpp"

namespace linked {
namespace detail {

// Whether std::to_chars writes the positive number 0.d1d2...dn times
// 10^(exponent + 1), with n = `count` digits and no trailing zero, in fixed
// notation: unless the scientific one ("d.ddde+XX") is shorter. Its exponent
// is taken as two digits: from 100 up, fixed notation holds over a hundred
// digits or zeros, longer than any scientific text of a long double.
constexpr bool FixedIsNoLonger(int count, int exponent) noexcept {
  const int scientificLength = count + (count > 1 ? 1 : 0) + 2 + 2;
  int fixedLength = 2 - exponent - 1 + count;  // "0.", the zeros, the digits
  if (exponent >= 0) {
    fixedLength = count <= exponent + 1 ? exponent + 1 : count + 1;
  }
  return fixedLength <= scientificLength;
}

// Writes that number, its digits at `digits`, at `out` as std::to_chars
// writes its shortest form; returns the end of what it wrote.
inline char* LayOutDigits(char* out, const char* digits, int count, int exponent) noexcept {
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (FixedIsNoLonger(count, exponent)) {
    if (exponent < 0) {
      *out++ = '0';
      *out++ = '.';
      for (int zeros = -exponent - 1; zeros > 0; --zeros) {
        *out++ = '0';
      }
      return CopyText(out, {digits, static_cast<std::size_t>(count)});
    }
    for (int i = 0; i < count || i <= exponent; ++i) {
      if (i == exponent + 1) {
        *out++ = '.';
      }
      *out++ = i < count ? digits[i] : '0';
    }
    return out;
  }
  *out++ = digits[0];
  if (count > 1) {
    *out++ = '.';
    out = CopyText(out, {digits + 1, static_cast<std::size_t>(count - 1)});
  }
  *out++ = 'e';
  *out++ = exponent < 0 ? '-' : '+';
  if (magnitude < 10) {
    *out++ = '0';
  }
  return std::to_chars(out, out + 4, magnitude).ptr;
}

// Whether the decimal with the `count` digits at `digits` and the exponent
// of LayOutDigits reads back as `val`. Written without a decimal point,
// which strtold would read by the C locale.
inline bool ReadsBack(const char* digits, int count, int exponent, long double val) noexcept {
  char text[std::numeric_limits<long double>::max_digits10 + 8];
  char* end = CopyText(text, {digits, static_cast<std::size_t>(count)});
  *end++ = 'e';
  end = std::to_chars(end, text + sizeof text - 1, exponent - (count - 1)).ptr;
  *end = '\0';
  return std::strtold(text, nullptr) == val;
}

// Whether long double is x87's 80-bit extended format, little-endian: a
// 64-bit significand with an explicit integer bit, then the sign and a
// 15-bit exponent.
inline constexpr bool kLongDoubleIsX87 = LDBL_MANT_DIG == 64 && LDBL_MIN_EXP == -16381 &&
                                         LDBL_MAX_EXP == 16384 &&
                                         std::endian::native == std::endian::little;

// Returns `val` in the encoding the hardware gives its value. x87 reads a
// zero exponent field with the integer bit set (a pseudo-denormal, which it
// never produces itself) as 2^-16382 * 1.f, the same value as exponent field
// 1 gives, but printf reads it as a subnormal without that bit.
inline long double WithCanonicalEncoding(long double val) noexcept {
  if constexpr (kLongDoubleIsX87) {
    unsigned char bytes[sizeof val];
    std::memcpy(bytes, &val, sizeof val);
    const bool integerBit = (bytes[7] & 0x80) != 0;
    if (integerBit && bytes[8] == 0 && (bytes[9] & 0x7f) == 0) {
      bytes[8] = 1;
      std::memcpy(&val, bytes, sizeof val);
    }
  }
  return val;
}

// Writes the shortest text of `val` that reads back as `val`, found by trial
// where the library cannot format long double itself: for one significant
// digit after another, the decimal that snprintf rounds `val` to, or the
// next one up when that falls short below a power of two (whose gap below is
// half its gap above), until strtold reads one back as `val`. Laid out as
// std::to_chars would, which writes an integer in fixed notation with all
// its digits. An x87 pseudo-denormal prints as the value the hardware reads,
// as to_chars prints it. `out` has room for MaxValueLength<long double>()
// characters (list/detail/number_text.hpp). snprintf and strtold round in the caller's rounding
// mode, so the trial runs in the default one, to nearest, as to_chars always does. Costs up to
// max_digits10 snprintf calls and twice as many strtold calls.
inline char* FormatLongDoubleByRoundTrip(char* out, long double val) noexcept {
  // Sets rounding to nearest while it lives, and then the caller's mode back.
  class NearestRounding {
   public:
    NearestRounding() noexcept {
      if (saved_ != FE_TONEAREST) {
        static_cast<void>(std::fesetround(FE_TONEAREST));
      }
    }
    NearestRounding(const NearestRounding&) = delete;
    NearestRounding& operator=(const NearestRounding&) = delete;
    ~NearestRounding() {
      if (saved_ != FE_TONEAREST) {
        static_cast<void>(std::fesetround(saved_));
      }
    }

   private:
    int saved_ = std::fegetround();
  } const nearest;
  val = WithCanonicalEncoding(val);
  if (std::signbit(val)) {
    *out++ = '-';
    val = -val;
  }
  if (std::isnan(val) || std::isinf(val)) {
    return std::isnan(val) ? CopyText(out, "nan") : CopyText(out, "inf");
  }
  if (val == 0) {
    *out++ = '0';
    return out;
  }
  char digits[std::numeric_limits<long double>::max_digits10];
  // More than the text of any long double in either notation takes (its
  // exponent has five digits at most), with room for a decimal point of
  // several bytes.
  constexpr std::size_t kTextRoom = sizeof digits + 32;
  // Digit counts are tried up to the buffer's size, max_digits10, which
  // always reads back.
  constexpr int kMaxDigits = static_cast<int>(sizeof digits);
  int count = 0;
  int exponent = 0;
  for (int precision = 1; precision <= kMaxDigits; ++precision) {
    // "d.ddde-XXXX": its decimal point is the C locale's, perhaps several
    // bytes long, so only the digits and the exponent are read from it.
    char text[kTextRoom];
    static_cast<void>(std::snprintf(text, sizeof text, "%.*Le", precision - 1, val));
    const char* in = text;
    for (count = 0; *in != 'e' && *in != '\0'; ++in) {
      if (*in >= '0' && *in <= '9' && count < kMaxDigits) {
        digits[count++] = *in;
      }
    }
    const bool negative = *in == 'e' && in[1] == '-';
    in += *in == 'e' ? 2 : 0;
    exponent = 0;
    for (; *in >= '0' && *in <= '9'; ++in) {
      exponent = exponent * 10 + (*in - '0');
    }
    exponent = negative ? -exponent : exponent;
    const long double back = std::strtold(text, nullptr);
    if (back == val) {
      break;
    }
    if (back < val) {
      // The next decimal up, carrying into a new leading digit if need be
      // (9.3 tries 10 at one digit, which never reads back, but costs less
      // to try than to rule out).
      int last = count - 1;
      for (; last >= 0 && digits[last] == '9'; --last) {
        digits[last] = '0';
      }
      if (last >= 0) {
        ++digits[last];
      } else {
        digits[0] = '1';
        ++exponent;
      }
      if (ReadsBack(digits, count, exponent, val)) {
        break;
      }
    }
  }
  // The text found has no trailing zero: with one it is a decimal of one
  // digit fewer, and as such the nearest, or the next up, at that count too,
  // where the trial would have stopped already.
  assert(count == 1 || digits[count - 1] != '0');
  if (exponent + 1 > count && FixedIsNoLonger(count, exponent)) {
    // An integer whose shortest digits end in zeros: to_chars writes all its
    // digits instead, as printf's %f does.
    char text[kTextRoom];
    const int length = std::snprintf(text, sizeof text, "%.0Lf", val);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof text) {
      return CopyText(out, {text, static_cast<std::size_t>(length)});
    }
  }
  return LayOutDigits(out, digits, count, exponent);
}

}  // namespace detail
}  // namespace linked

#endif  // LINKED_LIST_DETAIL_LONG_DOUBLE_TRIAL_HPP_
