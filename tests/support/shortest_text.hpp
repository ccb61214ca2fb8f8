// SPDX-License-Identifier: MIT
// The text std::to_chars writes as the shortest form of a long double, worked
// out exactly in integers rather than with the C library: the tests hold the
// list's long double text to it, and a strtold may misread (MinGW's misreads
// some powers of two).
#ifndef LINKED_TESTS_SHORTEST_TEXT_HPP_
#define LINKED_TESTS_SHORTEST_TEXT_HPP_

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

// Whether long double arithmetic runs at the type's own width here:
// valgrind computes it at double precision.
inline bool LongDoubleRunsAtFullWidth() {
  volatile long double one = 1.0L;
  return one + std::numeric_limits<long double>::epsilon() != one;
}

inline constexpr std::string_view kValgrindSkip =
    "long double arithmetic runs at double precision here (valgrind), so no value wider than "
    "double survives to be printed";

namespace shortest_text {

// A non-negative integer of any size, in 32-bit limbs, the lowest first. The
// loops walk raw pointers, which an unoptimised build runs many times faster
// than vector's operator[].
class BigInt {
 public:
  explicit BigInt(std::uint32_t value) : limbs_{value} { Trim(); }

  BigInt& operator*=(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t *limb = limbs_.data(), *end = limb + limbs_.size(); limb != end; ++limb) {
      carry += std::uint64_t{*limb} * factor;
      *limb = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    if (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry));
    }
    Trim();
    return *this;
  }

  friend BigInt operator*(const BigInt& left, const BigInt& right) {
    BigInt product(0);
    product.limbs_.assign(left.limbs_.size() + right.limbs_.size(), 0);
    for (std::size_t i = 0; i < left.limbs_.size(); ++i) {
      std::uint64_t carry = 0;
      std::uint32_t* out = product.limbs_.data() + i;
      for (const std::uint32_t *limb = right.limbs_.data(), *end = limb + right.limbs_.size();
           limb != end; ++limb) {
        carry += std::uint64_t{left.limbs_[i]} * *limb + *out;
        *out++ = static_cast<std::uint32_t>(carry);
        carry >>= 32;
      }
      *out = static_cast<std::uint32_t>(carry);
    }
    product.Trim();
    return product;
  }

  BigInt& operator<<=(int bits) {
    if (limbs_.empty()) {
      return *this;
    }
    limbs_.insert(limbs_.begin(), static_cast<std::size_t>(bits / 32), 0);
    const int shift = bits % 32;
    if (shift != 0) {
      std::uint32_t carry = 0;
      for (std::uint32_t *limb = limbs_.data(), *end = limb + limbs_.size(); limb != end; ++limb) {
        const std::uint32_t next = *limb >> (32 - shift);
        *limb = (*limb << shift) | carry;
        carry = next;
      }
      if (carry != 0) {
        limbs_.push_back(carry);
      }
    }
    return *this;
  }

  BigInt& operator+=(const BigInt& other) {
    limbs_.resize(std::max(limbs_.size(), other.limbs_.size()) + 1, 0);
    std::uint64_t carry = 0;
    std::uint32_t* limb = limbs_.data();
    for (const std::uint32_t *added = other.limbs_.data(), *end = added + other.limbs_.size();
         added != end; ++added) {
      carry += std::uint64_t{*limb} + *added;
      *limb++ = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    for (; carry != 0; ++limb) {
      carry += *limb;
      *limb = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    Trim();
    return *this;
  }

  // Subtracts `other`, which is no greater.
  BigInt& operator-=(const BigInt& other) {
    std::uint32_t borrow = 0;
    std::uint32_t* limb = limbs_.data();
    for (const std::uint32_t *taken = other.limbs_.data(), *end = taken + other.limbs_.size();
         taken != end; ++taken) {
      const std::uint64_t difference = std::uint64_t{*limb} - *taken - borrow;
      *limb++ = static_cast<std::uint32_t>(difference);
      borrow = static_cast<std::uint32_t>(difference >> 63);
    }
    for (; borrow != 0; ++limb) {
      borrow = *limb == 0 ? 1 : 0;
      --*limb;
    }
    Trim();
    return *this;
  }

  [[nodiscard]] bool IsOdd() const { return !limbs_.empty() && (limbs_[0] & 1) != 0; }

  friend bool operator==(const BigInt&, const BigInt&) = default;
  friend std::strong_ordering operator<=>(const BigInt& left, const BigInt& right) {
    if (left.limbs_.size() != right.limbs_.size()) {
      return left.limbs_.size() <=> right.limbs_.size();
    }
    const std::uint32_t* leftLimb = left.limbs_.data() + left.limbs_.size();
    const std::uint32_t* rightLimb = right.limbs_.data() + right.limbs_.size();
    while (leftLimb != left.limbs_.data()) {
      if (*--leftLimb != *--rightLimb) {
        return *leftLimb <=> *rightLimb;
      }
    }
    return std::strong_ordering::equal;
  }

 private:
  // No leading zero limbs, so that equal numbers have equal limbs; zero has none.
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) {
      limbs_.pop_back();
    }
  }

  std::vector<std::uint32_t> limbs_;
};

// Takes the next decimal digit of `numerator` / `denominator`, a quotient
// below 10, and leaves the remainder in `numerator`.
inline char TakeDigit(BigInt& numerator, const BigInt& denominator) {
  char digit = '0';
  while (numerator >= denominator) {
    numerator -= denominator;
    ++digit;
  }
  return digit;
}

// Returns 5^`power`.
inline BigInt PowerOfFive(int power) {
  BigInt result(1);
  for (; power >= 13; power -= 13) {
    result *= 1'220'703'125;  // 5^13, the most that fits a limb
  }
  for (; power > 0; --power) {
    result *= 5;
  }
  return result;
}

}  // namespace shortest_text

// Returns what std::to_chars writes for a finite `val` without a precision:
// the decimal with the fewest significant digits that rounds to `val` (to
// nearest, ties to an even significand), the one nearest `val` where several
// do; in fixed notation unless scientific is shorter, an integer with all its
// exact digits, and an exponent of at least two digits. Needs long double
// arithmetic at its full width, for the exact significand.
inline std::string ShortestText(long double val) {
  using Limits = std::numeric_limits<long double>;
  using shortest_text::BigInt;
  using shortest_text::PowerOfFive;
  using shortest_text::TakeDigit;
  if (std::signbit(val)) {
    return std::string("-").append(ShortestText(-val));
  }
  if (val == 0) {
    return "0";
  }
  // val = significand * 2^exponent, with as many significand bits as the
  // format has, fewer for a subnormal, and lies in [2^(top - 1), 2^top).
  int top = 0;
  static_cast<void>(std::frexp(val, &top));
  const int exponent = std::max(top, Limits::min_exponent) - Limits::digits;
  long double rest = std::ldexp(val, -exponent);  // an integer, exactly
  BigInt significand(0);
  for (int shift = 0; rest != 0; shift += 32) {
    const long double limb = std::fmod(rest, 0x1p32L);
    BigInt part(static_cast<std::uint32_t>(limb));
    significand += part <<= shift;
    rest = (rest - limb) / 0x1p32L;
  }

  // The values that round to val lie within half the gap to each neighbour,
  // the gap below halved at a power of two above the subnormals. In units of
  // 2^(exponent - 2), val is 4 * significand and the half gaps are 1 or 2.
  // All three over `unit` are val / 10^decimalExponent, which the loops
  // below bring into [1, 10) from a guess of log10(val).
  int decimalExponent = static_cast<int>(std::floor((top - 1) * 0.30102999566398120));
  BigInt scale = PowerOfFive(decimalExponent < 0 ? -decimalExponent : 0);
  BigInt unit = PowerOfFive(decimalExponent < 0 ? 0 : decimalExponent);
  const int twos = exponent - 2 - decimalExponent;
  if (twos >= 0) {
    scale <<= twos;
  } else {
    unit <<= -twos;
  }
  BigInt value = scale * significand;
  value <<= 2;
  BigInt halfGapAbove = scale;
  halfGapAbove <<= 1;
  BigInt lowestNormal(1);
  lowestNormal <<= Limits::digits - 1;
  const bool narrowBelow =
      significand == lowestNormal && exponent > Limits::min_exponent - Limits::digits;
  BigInt halfGapBelow = narrowBelow ? scale : halfGapAbove;
  // A tie rounds to the even significand, so val takes the ends of its
  // interval when its own is even.
  const bool takesEnds = !significand.IsOdd();
  while (value < unit) {
    --decimalExponent;
    value *= 10;
    halfGapBelow *= 10;
    halfGapAbove *= 10;
  }
  for (BigInt tenUnits = unit * BigInt(10); value >= tenUnits; tenUnits *= 10) {
    ++decimalExponent;
    unit *= 10;
  }
  const BigInt exactValue = value;
  const int exactExponent = decimalExponent;

  // One digit after another: the digits so far and the decimal one unit in
  // their last place above them bracket val. Stop at the first length where
  // either rounds to val.
  std::string digits;
  BigInt above(0);
  bool up = false;
  for (;;) {
    digits += TakeDigit(value, unit);
    const BigInt& below = value;  // val less the digits, in units
    above = unit;
    above -= value;  // the decimal above less val
    const bool belowRounds = takesEnds ? below <= halfGapBelow : below < halfGapBelow;
    const bool aboveRounds = takesEnds ? above <= halfGapAbove : above < halfGapAbove;
    if (belowRounds || aboveRounds) {
      // The nearer of the two, and on a tie the one ending in an even digit.
      const auto order = below <=> above;
      const bool aboveIsNearer =
          std::is_gt(order) || (std::is_eq(order) && (digits.back() - '0') % 2 != 0);
      up = !belowRounds || (aboveRounds && aboveIsNearer);
      break;
    }
    value *= 10;
    halfGapBelow *= 10;
    halfGapAbove *= 10;
  }
  if (up) {
    std::size_t last = digits.size();
    while (last > 0 && digits[last - 1] == '9') {
      digits[--last] = '0';
    }
    if (last == 0) {
      digits.insert(digits.begin(), '1');
      ++decimalExponent;
    } else {
      ++digits[last - 1];
    }
  }
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
  }

  const int count = static_cast<int>(digits.size());
  const int magnitude = decimalExponent < 0 ? -decimalExponent : decimalExponent;
  std::string scientific = digits.substr(0, 1);
  if (count > 1) {
    scientific.append(".").append(digits, 1);
  }
  scientific.append(decimalExponent < 0 ? "e-" : "e+");
  scientific.append(magnitude < 10 ? "0" : "").append(std::to_string(magnitude));
  std::string fixed;
  if (decimalExponent < 0) {
    fixed = "0." + std::string(static_cast<std::size_t>(magnitude - 1), '0') + digits;
  } else if (count > decimalExponent + 1) {
    const auto units = static_cast<std::size_t>(decimalExponent) + 1;
    fixed.append(digits, 0, units).append(".").append(digits, units);
  } else if (static_cast<std::size_t>(decimalExponent) < scientific.size()) {
    // An integer no longer than in scientific notation: all of its own
    // digits, which may differ from the shortest ones padded with zeros.
    BigInt integer = exactValue;
    for (int i = 0; i <= exactExponent; ++i) {
      fixed += TakeDigit(integer, unit);
      integer *= 10;
    }
  }
  return !fixed.empty() && fixed.size() <= scientific.size() ? fixed : scientific;
}

#endif  // LINKED_TESTS_SHORTEST_TEXT_HPP_
