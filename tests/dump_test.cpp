// The dump's exact text, checked against the addresses of the real nodes.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <iomanip>
#include <ios>
#include <limits>
#include <locale>
#include <ostream>
#include <string>
#include <string_view>

#include "list/node.hpp"

namespace {

using linked::ChainOwner;
using IntNode = linked::Node<std::int64_t>;

// The two ends of the range. kMin has no positive counterpart in 64 bits, so printing it by
// negating first would overflow.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Captures stdout itself rather than a stream object, so the text is what the dump really sent
// there. googletest allows one stdout capture at a time, and GetCapturedStdout ends this one
// before the next call can start its own.
template <class T>
std::string DumpOf(const linked::Node<T>& node) {
  testing::internal::CaptureStdout();
  node.GoToEndWithOutput();
  return testing::internal::GetCapturedStdout();
}

// A node's link and line, spelled out through printf rather than the code
// under test.
std::string AddressOf(const void* node) {
  // Room to spare: "0x", at most 16 hex digits for a 64-bit address and the terminating null make
  // 19.
  char text[32];
  std::snprintf(text, sizeof text, "0x%" PRIxPTR, reinterpret_cast<std::uintptr_t>(node));
  return text;
}

// Groups digits by thousands, as many a national locale does.
struct Grouping : std::numpunct<char> {
  char do_thousands_sep() const override { return ','; }
  // The byte is a group size as a number, not a digit character, and the last size given repeats.
  // 1000000 would thus print as 1,000,000.
  std::string do_grouping() const override { return "\3"; }
};

// Builds one whole line, newline included, with a null `next` for the last node. The longest is 42
// characters, 20 for kMin and 18 for an address among them, so 64 bytes hold it.
std::string LineFor(std::int64_t val, const void* next) {
  const std::string link = next == nullptr ? "<nil>" : AddressOf(next);
  char line[64];
  std::snprintf(line, sizeof line, "{%" PRId64 " %s}\n", val, link.c_str());
  return line;
}

TEST(DumpTest, OneNodePrintsOneLineWithNil) { EXPECT_EQ(DumpOf(IntNode{12}), "{12 <nil>}\n"); }

TEST(DumpTest, EachLineShowsTheSuccessorsAddress) {
  IntNode head{12};
  const ChainOwner owner(head);
  head.Add(4);
  // The address is read from head.next after Add, so the expected line names the node that the
  // chain really links to.
  EXPECT_EQ(DumpOf(head), LineFor(12, head.next) + "{4 <nil>}\n");

  // A second Add gives the former last node a successor, so the line for 4 must change from <nil>
  // to an address.
  head.Add(7);
  const IntNode* second = head.next;
  EXPECT_EQ(DumpOf(head), LineFor(12, second) + LineFor(4, second->next) + "{7 <nil>}\n");
  EXPECT_EQ(DumpOf(*second), LineFor(4, second->next) + "{7 <nil>}\n")
      << "a dump starts at the node it is called on";
}

TEST(DumpTest, PrintsEveryValueInPlainDecimal) {
  // Each value goes into two nodes, so it is printed once before an address and once before <nil>.
  for (const std::int64_t val :
       {std::int64_t{0}, std::int64_t{-1}, std::int64_t{-42}, std::int64_t{1000000}, kMin, kMax}) {
    SCOPED_TRACE(testing::Message() << "val " << val);
    IntNode head{val};
    const ChainOwner owner(head);
    head.Add(val);
    EXPECT_EQ(DumpOf(head), LineFor(val, head.next) + LineFor(val, nullptr));
  }
  // Written out in full rather than built by LineFor, so that these lines do not rest on printf's
  // idea of the number.
  EXPECT_EQ(DumpOf(IntNode{kMin}), "{-9223372036854775808 <nil>}\n");
  EXPECT_EQ(DumpOf(IntNode{kMax}), "{9223372036854775807 <nil>}\n");
  EXPECT_EQ(DumpOf(IntNode{-5}), "{-5 <nil>}\n");
}

TEST(DumpTest, ACopyAndARepeatPrintTheSameLines) {
  IntNode head{12};
  const ChainOwner owner(head);
  for (const std::int64_t val : {4, 7, 22}) {
    head.Add(val);
  }
  const std::string first = DumpOf(head);
  // A line shows a node's value and its link, not its own address. Equal text therefore means that
  // the copy links to the very node that follows head.
  const IntNode copy = head;
  EXPECT_EQ(DumpOf(copy), first);
  // Dumping head again shows that the earlier dumps left the chain as it was.
  EXPECT_EQ(DumpOf(head), first);
}

// A value and the text it must print as.
template <class T>
struct Shown {
  T val;
  std::string_view text;
};

// Dumps a chain of the values in `cases` and checks every line, with the
// real address of each successor.
template <class T>
void ExpectDump(std::initializer_list<Shown<T>> cases) {
  // `cases` must hold at least one value, since the first is read here without a check.
  auto it = cases.begin();
  linked::Node<T> head{it->val};
  const ChainOwner owner(head);
  // Steps before it compares, because the first value is already in head.
  while (++it != cases.end()) {
    head.Add(it->val);
  }
  // Built only once the chain is complete, since each line needs the address of the node after it.
  // Node and case then advance together, one node for each case.
  std::string expected;
  const linked::Node<T>* node = &head;
  for (const Shown<T>& c : cases) {
    expected.append("{").append(c.text).append(" ");
    expected.append(node->next == nullptr ? "<nil>" : AddressOf(node->next)).append("}\n");
    node = node->next;
  }
  EXPECT_EQ(DumpOf(head), expected);
}

struct Point {
  int x;
  int y;
  bool operator==(const Point&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Point& point) {
    // The numbers go through the stream's own formatting, so a locale or flag left on that stream
    // would show in the text.
    return out << '(' << point.x << ',' << point.y << ')';
  }
};

// Values print as std::format("{}", value) prints them.
TEST(TextFormTest, EveryTypeFamilyPrintsAsStdFormatDoes) {
  {
    SCOPED_TRACE("8-bit integers are numbers, not characters");
    // Taken as characters, 65 would print as A, and 7 and 10 as a bell and a line break.
    ExpectDump<std::uint8_t>({{65, "65"}, {7, "7"}, {10, "10"}, {0, "0"}, {255, "255"}});
    ExpectDump<std::int8_t>({{-1, "-1"}, {-128, "-128"}, {127, "127"}});
  }
  {
    SCOPED_TRACE("other integer widths");
    ExpectDump<short>({{-32768, "-32768"}, {0, "0"}});
    ExpectDump<std::uint64_t>(
        {{std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"}});
  }
  {
    SCOPED_TRACE("128-bit integers");
    using linked::detail::Int128;
    using linked::detail::UInt128;
    // No literal is wide enough for these. Shifting all ones right by one clears the top bit and
    // leaves 2^127 - 1. The minimum is then -max - 1, as its own magnitude does not fit the type.
    const Int128 max = static_cast<Int128>(~UInt128{0} >> 1);
    ExpectDump<Int128>({{-max - 1, "-170141183460469231731687303715884105728"},
                        {max, "170141183460469231731687303715884105727"},
                        {-1, "-1"},
                        {0, "0"}});
    // The second value, 10^19, is too large for a signed 64-bit integer. Its 19 zeros would be
    // lost by printing that works in chunks and does not pad them.
    ExpectDump<UInt128>({{~UInt128{0}, "340282366920938463463374607431768211455"},
                         {UInt128{10'000'000'000'000'000'000U}, "10000000000000000000"}});
  }
  {
    SCOPED_TRACE("floating point: the shortest text that reads back the same");
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // 0.1 + 0.2 is not the double nearest to 0.3, so it takes 17 digits to read back the same. A
    // stream's default six digits would turn 1234567 into 1.23457e+06.
    ExpectDump<double>({{0.1 + 0.2, "0.30000000000000004"},
                        {1234567.0, "1234567"},
                        {0.1, "0.1"},
                        {-0.0, "-0"},
                        {1e300, "1e+300"},
                        {std::numeric_limits<double>::denorm_min(), "5e-324"},
                        {kInf, "inf"},
                        {-kInf, "-inf"},
                        {std::numeric_limits<double>::quiet_NaN(), "nan"}});
    // The shortest text is sought among floats: 0.1F widened to double first would print as
    // 0.10000000149011612.
    ExpectDump<float>({{0.1F, "0.1"}, {1234567.0F, "1234567"}, {3.4028235e38F, "3.4028235e+38"}});
    // Exact in double as well: valgrind computes long double at double precision.
    ExpectDump<long double>({{1234567.0L, "1234567"}, {-2.5L, "-2.5"}, {0.375L, "0.375"}});
  }
  {
    SCOPED_TRACE("bool, char and strings");
    ExpectDump<bool>({{true, "true"}, {false, "false"}});
    ExpectDump<char>({{'A', "A"}, {' ', " "}});
    ExpectDump<std::string>({{"hello", "hello"}, {"big wide", "big wide"}, {"", ""}});
    ExpectDump<std::string_view>({{"a view", "a view"}});
  }
  {
    SCOPED_TRACE("a const element prints as its plain type");
    ExpectDump<const double>({{0.1 + 0.2, "0.30000000000000004"}});
    ExpectDump<const bool>({{false, "false"}});
    ExpectDump<const std::int8_t>({{-1, "-1"}});
    ExpectDump<const char>({{'A', "A"}});
  }
  {
    SCOPED_TRACE("anything else through its operator<<");
    ExpectDump<Point>({{{1, 2}, "(1,2)"}, {{3, -4}, "(3,-4)"}});
    ExpectDump<const char*>({{"text", "text"}});
  }
}

TEST(ElementTypeTest, AStringChainWorks) {
  linked::Node<std::string> head{"hello"};
  const ChainOwner owner(head);
  head.Add("world");
  // Lands after the first node, which gives hello, big wide, world. Index counts from 0 and finds
  // "world" at 2, while GoToPosition counts from 1, so its position 2 is head.next.
  head.Insert("big wide", 1);
  EXPECT_EQ(head.Index("world"), 2);
  EXPECT_EQ(head.Index("absent"), -1);
  EXPECT_EQ(&head.GoToPosition(2), head.next);
  EXPECT_EQ(head.GoToEnd().val, "world");
}

// Writes part of its text, then fails the stream.
struct Failing {
  int id;
  bool operator==(const Failing&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Failing& failing) {
    out << "half" << failing.id;
    // A failed stream drops whatever is written to it next. On a stream shared by the whole dump,
    // the link, the closing brace and the lines that follow would be lost.
    out.setstate(std::ios::failbit);
    return out;
  }
};

// Leaves every format setting it can changed after writing its text.
struct Sticky {
  int n;
  bool operator==(const Sticky&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Sticky& sticky) {
    out << sticky.n << ' ' << 1.23456789;
    // Apart from the width, which the next output uses up, these settings last until they are
    // changed. Were they to reach the next value, 255 would come out as ********0XFF.
    out << std::hex << std::showbase << std::uppercase << std::showpos << std::setprecision(2)
        << std::setfill('*') << std::setw(12);
    // The locale takes ownership of the facet and deletes it along with the last locale that uses
    // it.
    out.imbue(std::locale(std::locale::classic(), new Grouping));
    return out;
  }
};

// Nothing a value's operator<< does to the stream bends its line or the next.
TEST(TextFormTest, EveryValueStartsFromAFreshStream) {
  ExpectDump<Failing>({{{1}, "half1"}, {{2}, "half2"}, {{3}, "half3"}});
  ExpectDump<Sticky>({{{1000000}, "1000000 1.23457"}, {{255}, "255 1.23457"}});
}

TEST(TextFormTest, TheGlobalLocaleDoesNotGroupDigits) {
  // A newly made stream starts with the global locale, so the point would print as
  // (1,000,000,-2,000) unless the dump sets a locale of its own.
  const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new Grouping));
  ExpectDump<Point>({{{1000000, -2000}, "(1000000,-2000)"}});
  ExpectDump<std::int64_t>({{1234567, "1234567"}});
  // EXPECT_EQ records a failure and carries on, so the old locale comes back for later tests even
  // after a mismatch.
  std::locale::global(saved);
}

// A type without operator<< can use every operation but the dump.
struct Unprintable {
  int id;
  bool operator==(const Unprintable&) const = default;
};
// Asks only whether the call is allowed by its declaration. An error inside the function's body
// would stop the build instead of making the concept false.
template <class T>
concept Dumps = requires(const linked::Node<T>& node) {
  node.GoToEndWithOutput();
};
static_assert(Dumps<std::int64_t> && Dumps<std::string> && Dumps<Point> &&
              Dumps<linked::detail::Int128>);
// C++20 gives the wide character types no operator<< to a narrow stream.
static_assert(!Dumps<Unprintable> && !Dumps<wchar_t> && !Dumps<char8_t> && !Dumps<char16_t> &&
              !Dumps<char32_t> && !Dumps<const wchar_t>);

TEST(ElementTypeTest, AnUnprintableTypeUsesEveryOtherOperation) {
  linked::Node<Unprintable> head{{1}};
  const ChainOwner owner(head);
  // Add and Insert leave the ids 1, 2, 3 in order, so id 3 is at index 2, counted from 0, and id 2
  // at position 2, counted from 1.
  head.Add({3});
  head.Insert({2}, 1);
  EXPECT_EQ(head.Index({3}), 2);
  EXPECT_EQ(head.GoToEnd().val.id, 3);
  EXPECT_EQ(head.GoToPosition(2).val.id, 2);
}

}  // namespace
