// SPDX-License-Identifier: MIT
// long double's text held to the exact shortest text of shortest_text.hpp:
// the round-trip trial that stands in for std::to_chars where a library
// cannot format long double, and the dump, whichever of the two it uses.
#include <gtest/gtest.h>

#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// The trial runs everywhere here, also where the list itself never calls it.
#include "list/detail/long_double_trial.hpp"
#include "list/node.hpp"
#include "shortest_text.hpp"

namespace {

using Limits = std::numeric_limits<long double>;

// The long double's bits in hexadecimal, to name a value that fails.
std::string HexOf(long double val) {
  char text[64];
  std::snprintf(text, sizeof text, "%La", val);
  return text;
}

std::string TrialText(long double val) {
  char text[64];
  return {text, linked::detail::FormatLongDoubleByRoundTrip(text, val)};
}

// Values whose shortest text is hard to find: powers of two across the whole
// range (whose gap below is half the one above), integers around the width
// of the significand, subnormals, the texts at the turn between fixed and
// scientific notation, and random values of every magnitude.
std::vector<long double> HardValues() {
  std::vector<long double> values;
  for (int exponent = Limits::min_exponent - Limits::digits; exponent < Limits::max_exponent;
       exponent += 173) {
    values.push_back(std::ldexp(1.0L, exponent));
  }
  for (int exponent = 50; exponent < 130; exponent += 2) {
    values.push_back(std::ldexp(3.0L, exponent));
  }
  for (int multiple = 1; multiple <= 20; ++multiple) {
    values.push_back(multiple * Limits::denorm_min());
  }
  // 0.001 and 10000 are as long as 1e-03 and 1e+04, and print fixed; 0.0001
  // prints as 1e-04. 9.3 tries 10 at one digit.
  values.insert(values.end(),
                {Limits::min() - Limits::denorm_min(), Limits::min(), Limits::max(), 0.001L,
                 0.00012L, 0.0001L, 10000.0L, 123456.0L, 1e16L, 0x1p64L, 9.3L, 0.95L, 1.0L / 3});
  std::mt19937_64 random(20261215);
  std::uniform_int_distribution<int> exponents(Limits::min_exponent - Limits::digits,
                                               Limits::max_exponent - 1);
  for (int i = 0; i < 150; ++i) {
    const auto high = static_cast<long double>(random());
    const long double mantissa =
        1 + (high + static_cast<long double>(random()) / 0x1p64L) / 0x1p64L;
    values.push_back(std::ldexp(i % 2 == 0 ? mantissa : -mantissa, exponents(random)));
  }
  return values;
}

// Whether strtold reads 9.448412236343559043e-2697 as 2^-8956 in x87's
// format, where it lies below the midpoint to the next long double down
// (whose gap is half the one above), as MinGW's strtold does.
bool StrtoldMisreadsBelowAPowerOfTwo() {
#if LDBL_MANT_DIG == 64
  return std::strtold("9.448412236343559043e-2697", nullptr) == std::ldexp(1.0L, -8956);
#else
  return false;
#endif
}

TEST(LongDoubleTest, TheRoundTripTrialPrintsTheExactShortestText) {
  if (!LongDoubleRunsAtFullWidth()) {
    GTEST_SKIP() << kValgrindSkip;
  }
  if (linked::detail::kLibraryFormatsLongDouble && StrtoldMisreadsBelowAPowerOfTwo()) {
    GTEST_SKIP() << "strtold misreads decimals near powers of two here, and the trial is only "
                    "as right as strtold; the dump does not use the trial on this platform";
  }
  for (const long double val : HardValues()) {
    ASSERT_EQ(TrialText(val), ShortestText(val)) << "for " << HexOf(val);
  }
}

// Wherever long double is wider than double this checks the library's
// to_chars (libstdc++) or the trial (libc++).
TEST(LongDoubleTest, TheDumpPrintsTheExactShortestText) {
  if (!LongDoubleRunsAtFullWidth()) {
    GTEST_SKIP() << kValgrindSkip;
  }
  const std::vector<long double> values = HardValues();
  linked::Node<long double> head{values.front()};
  const linked::ChainOwner owner(head);
  for (auto val = values.begin() + 1; val != values.end(); ++val) {
    head.Add(*val);
  }
  std::ostringstream out;
  head.GoToEndWithOutput(out);
  std::istringstream lines(out.str());
  std::string line;
  for (const linked::Node<long double>* node = &head; node != nullptr; node = node->next) {
    char link[32] = "<nil>";
    if (node->next != nullptr) {
      std::snprintf(link, sizeof link, "0x%" PRIxPTR,
                    reinterpret_cast<std::uintptr_t>(static_cast<const void*>(node->next)));
    }
    ASSERT_TRUE(std::getline(lines, line));
    const std::string expected =
        std::string("{").append(ShortestText(node->val)) + " " + link + "}";
    ASSERT_EQ(line, expected) << "for " << HexOf(node->val);
  }
  EXPECT_FALSE(std::getline(lines, line)) << "a line too many";
}

// x87 reads a zero exponent field with the integer bit set, an encoding it
// never produces itself, as 2^-16382 * 1.f; std::to_chars prints that value.
TEST(LongDoubleTest, PseudoDenormalsPrintAsTheValueTheHardwareReads) {
#if LDBL_MANT_DIG == 64
  if (!LongDoubleRunsAtFullWidth()) {
    GTEST_SKIP() << kValgrindSkip;
  }
  for (const std::uint64_t significand : {std::uint64_t{1} << 63, (std::uint64_t{1} << 63) + 1,
                                          std::uint64_t{0xc0ffee0123456789}, ~std::uint64_t{0}}) {
    for (const bool negative : {false, true}) {
      // Little-endian: the significand, then the sign and the 15-bit
      // exponent, here 0.
      unsigned char bytes[sizeof(long double)] = {};
      std::memcpy(bytes, &significand, sizeof significand);
      bytes[9] = negative ? 0x80 : 0;
      long double pseudoDenormal = 0;
      std::memcpy(&pseudoDenormal, bytes, sizeof bytes);
      const long double magnitude = std::ldexp(static_cast<long double>(significand), -16445);
      const long double read = negative ? -magnitude : magnitude;
      SCOPED_TRACE(testing::Message()
                   << "significand " << std::hex << significand << (negative ? ", negative" : ""));
      ASSERT_EQ(pseudoDenormal, read) << "the hardware reads another value";
      const std::string expected = ShortestText(read);
      EXPECT_EQ(TrialText(pseudoDenormal), expected);
      std::ostringstream out;
      linked::Node<long double>{pseudoDenormal}.GoToEndWithOutput(out);
      EXPECT_EQ(out.str(), "{" + expected + " <nil>}\n");
    }
  }
#else
  GTEST_SKIP() << "pseudo-denormals exist only in x87's 80-bit format";
#endif
}

}  // namespace
