// SPDX-License-Identifier: MIT
// The dump's exact text, checked against the addresses of the real nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <initializer_list>
#include <iomanip>
#include <ios>
#include <limits>
#include <locale>
#include <new>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "captured_stdout.hpp"
// The trial runs everywhere here, also where the list itself never calls it.
#include "list/detail/long_double_trial.hpp"
#include "list/node.hpp"
#include "shortest_text.hpp"

// Counts the calls of operator new while `gCountingNews` is set, in this
// program alone, for the test of what a dump allocates. Every form is
// replaced, so that no allocation goes past the count, under
// AddressSanitizer too; none is inlined, so that where valgrind replaces
// them all, every new and delete of the program is still valgrind's.
namespace {
bool gCountingNews = false;
int gNews = 0;
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
  if (gCountingNews) {
    ++gNews;
  }
  if (void* const storage = std::malloc(size == 0 ? 1 : size)) {
    return storage;
  }
#if __cpp_exceptions
  throw std::bad_alloc();
#else
  std::abort();
#endif
}
[[gnu::noinline]] void* operator new[](std::size_t size) { return ::operator new(size); }
[[gnu::noinline]] void operator delete(void* storage) noexcept { std::free(storage); }
[[gnu::noinline]] void operator delete[](void* storage) noexcept { std::free(storage); }
[[gnu::noinline]] void operator delete(void* storage, std::size_t /*size*/) noexcept {
  std::free(storage);
}
[[gnu::noinline]] void operator delete[](void* storage, std::size_t /*size*/) noexcept {
  std::free(storage);
}

namespace {

using linked::ChainOwner;
using IntNode = linked::Node<std::int64_t>;

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

template <class T>
std::string DumpOf(const linked::Node<T>& node) {
  return linked_test::CapturedStdout([&node] { node.GoToEndWithOutput(); });
}

template <class T>
std::string StreamDumpOf(const linked::Node<T>& node) {
  std::ostringstream out;
  node.GoToEndWithOutput(out);
  EXPECT_TRUE(out.good());
  return out.str();
}

// A node's link and line, spelled out through printf rather than the code
// under test.
std::string AddressOf(const void* node) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%" PRIxPTR, reinterpret_cast<std::uintptr_t>(node));
  return text;
}

// Groups digits by thousands, as many a national locale does.
struct Grouping : std::numpunct<char> {
  char do_thousands_sep() const override { return ','; }
  std::string do_grouping() const override { return "\3"; }
};

// libstdc++ installs a facet through dynamic_cast, which a facet compiled
// without RTTI cannot take; such a build keeps `base` as it is.
std::locale WithGrouping(const std::locale& base) {
#if __cpp_rtti
  return {base, new Grouping};
#else
  return base;
#endif
}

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
  EXPECT_EQ(DumpOf(head), LineFor(12, head.next) + "{4 <nil>}\n");

  head.Add(7);
  const IntNode* second = head.next;
  EXPECT_EQ(DumpOf(head), LineFor(12, second) + LineFor(4, second->next) + "{7 <nil>}\n");
  EXPECT_EQ(DumpOf(*second), LineFor(4, second->next) + "{7 <nil>}\n")
      << "a dump starts at the node it is called on";
}

TEST(DumpTest, PrintsEveryValueInPlainDecimal) {
  for (const std::int64_t val :
       {std::int64_t{0}, std::int64_t{-1}, std::int64_t{-42}, std::int64_t{1000000}, kMin, kMax}) {
    SCOPED_TRACE(testing::Message() << "val " << val);
    IntNode head{val};
    const ChainOwner owner(head);
    head.Add(val);
    EXPECT_EQ(DumpOf(head), LineFor(val, head.next) + LineFor(val, nullptr));
  }
  EXPECT_EQ(DumpOf(IntNode{kMin}), "{-9223372036854775808 <nil>}\n");
  EXPECT_EQ(DumpOf(IntNode{kMax}), "{9223372036854775807 <nil>}\n");
  EXPECT_EQ(DumpOf(IntNode{-5}), "{-5 <nil>}\n");
}

// The line the dump composes for a value of type T whose successor is at
// `next`, which need not be a node: the dump reads only its address.
template <class T>
std::string ComposedLine(const T& val, const void* next) {
  linked::detail::NodeLineWriter<T> writer{};
  std::string line;
  auto record = [&line](linked::detail::Text text) {
    line.assign(text.chars, text.size);
    return true;
  };
  EXPECT_TRUE(writer.Write(val, next, record));
  return line;
}

struct Point {
  int x;
  int y;
  bool operator==(const Point&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Point& point) {
    return out << '(' << point.x << ',' << point.y << ')';
  }
};

// No node lies where every bit of an address is set, but the line has room
// for that longest link beside the longest value of each type.
TEST(DumpTest, TheLongestLinkPrintsWholeBesideTheLongestValue) {
  const auto* const allBitsSet = std::bit_cast<const void*>(~std::uintptr_t{0});
  const std::string link = " 0x" + std::string(2 * sizeof(std::uintptr_t), 'f') + "}\n";
  EXPECT_EQ(ComposedLine(kMin, allBitsSet), "{-9223372036854775808" + link);
  EXPECT_EQ(ComposedLine(std::numeric_limits<std::uint64_t>::max(), allBitsSet),
            "{18446744073709551615" + link);
  EXPECT_EQ(ComposedLine(-std::numeric_limits<double>::min(), allBitsSet),
            "{-2.2250738585072014e-308" + link);
#ifdef __SIZEOF_INT128__
  const auto int128Max = static_cast<linked::detail::Int128>(~linked::detail::UInt128{0} >> 1);
  EXPECT_EQ(ComposedLine(-int128Max - 1, allBitsSet),
            "{-170141183460469231731687303715884105728" + link);
#endif
  EXPECT_EQ(ComposedLine(Point{-1, 2}, allBitsSet), "{(-1,2)" + link);
  EXPECT_EQ(ComposedLine(std::string("text"), allBitsSet), "{text" + link);
}

// An address of every length, each digit count odd and even, prints as
// printf's %#lx-style "0x" and lowercase hexadecimal without leading zeros.
TEST(DumpTest, AddressesOfEveryLengthPrintAsPrintfPrintsThem) {
  for (int bits = 0; bits < static_cast<int>(8 * sizeof(std::uintptr_t)); ++bits) {
    for (const std::uintptr_t low : {std::uintptr_t{0}, std::uintptr_t{0x5a}, ~std::uintptr_t{0}}) {
      const std::uintptr_t value =
          (std::uintptr_t{1} << bits) | (low & ((std::uintptr_t{1} << bits) - 1));
      char expected[3 + 2 * sizeof(std::uintptr_t)];
      std::snprintf(expected, sizeof expected, "0x%" PRIxPTR, value);
      EXPECT_EQ(ComposedLine(12, std::bit_cast<const void*>(value)),
                "{12 " + std::string(expected) + "}\n");
    }
  }
}

// A dump composes every line in one buffer that it keeps from line to line,
// which holds a line of a couple of hundred characters without the heap: a
// dump of such lines allocates nothing, however long the chain, whether its
// values print through operator<< or are strings; longer lines allocate
// once for the dump.
TEST(DumpTest, AllocatesNothingForShortLinesAndOnceForLongOnes) {
  gNews = 0;
  gCountingNews = true;
  delete new int(0);  // NOLINT(cppcoreguidelines-owning-memory): the count's own check
  gCountingNews = false;
  if (gNews != 1) {
    GTEST_SKIP() << "operator new is not this program's own here (valgrind replaces it)";
  }
  const auto newsDuring = [](const auto& chain) {
    int news = -1;
    static_cast<void>(linked_test::CapturedStdout([&chain, &news] {
      gNews = 0;
      gCountingNews = true;
      chain.GoToEndWithOutput();
      gCountingNews = false;
      news = gNews;
    }));
    return news;
  };
  linked::Chain<Point> points;
  linked::Chain<std::string> words;
  linked::Chain<std::string> sentences;
  for (int i = 0; i < 1000; ++i) {
    points.push_back({i, -i});
    words.push_back("word " + std::to_string(i));
    sentences.push_back(std::string(static_cast<std::size_t>(300 + i % 7), 'x'));
  }
  linked::Node<Point> head{{1, 2}};
  const ChainOwner owner(head);
  head.Add({3, 4});
  EXPECT_EQ(newsDuring(points), 0);
  EXPECT_EQ(newsDuring(words), 0);
  EXPECT_EQ(newsDuring(head), 0);
  EXPECT_EQ(newsDuring(sentences), 1);
}

TEST(DumpTest, ACopyAndARepeatPrintTheSameLines) {
  IntNode head{12};
  const ChainOwner owner(head);
  for (const std::int64_t val : {4, 7, 22}) {
    head.Add(val);
  }
  const std::string first = DumpOf(head);
  const IntNode copy = head;
  EXPECT_EQ(DumpOf(copy), first);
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
  auto it = cases.begin();
  linked::Node<T> head{it->val};
  const ChainOwner owner(head);
  while (++it != cases.end()) {
    head.Add(it->val);
  }
  std::string expected;
  const linked::Node<T>* node = &head;
  for (const Shown<T>& c : cases) {
    expected.append("{").append(c.text).append(" ");
    expected.append(node->next == nullptr ? "<nil>" : AddressOf(node->next)).append("}\n");
    node = node->next;
  }
  EXPECT_EQ(DumpOf(head), expected);
  EXPECT_EQ(StreamDumpOf(head), expected) << "the dump into a stream";
}

// Prints `count` copies of `letter`, through operator<< in pieces.
struct Repeated {
  std::size_t count;
  char letter;
  bool operator==(const Repeated&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Repeated& repeated) {
    for (std::size_t done = 0; done < repeated.count; done += 1000) {
      out << std::string(std::min<std::size_t>(1000, repeated.count - done), repeated.letter);
    }
    return out;
  }
};

// A family of element types, and the dumps that show how it prints.
struct TypeFamily {
  const char* name;
  void (*expectDumps)();
  friend void PrintTo(const TypeFamily& family, std::ostream* out) { *out << family.name; }
};

const TypeFamily kTypeFamilies[] = {
    {"EightBitIntegersAsNumbersNotCharacters",
     [] {
       ExpectDump<std::uint8_t>({{65, "65"}, {7, "7"}, {10, "10"}, {0, "0"}, {255, "255"}});
       ExpectDump<std::int8_t>({{-1, "-1"}, {-128, "-128"}, {127, "127"}});
     }},
    {"OtherIntegerWidths",
     [] {
       ExpectDump<short>({{-32768, "-32768"}, {0, "0"}});
       ExpectDump<std::uint64_t>(
           {{std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"}});
     }},
#ifdef __SIZEOF_INT128__
    {"Integers128",
     [] {
       using linked::detail::Int128;
       using linked::detail::UInt128;
       const Int128 max = static_cast<Int128>(~UInt128{0} >> 1);
       ExpectDump<Int128>({{-max - 1, "-170141183460469231731687303715884105728"},
                           {max, "170141183460469231731687303715884105727"},
                           {-1, "-1"},
                           {0, "0"}});
       ExpectDump<UInt128>({{~UInt128{0}, "340282366920938463463374607431768211455"},
                            {UInt128{10'000'000'000'000'000'000U}, "10000000000000000000"}});
     }},
#endif
    // Floating point: the shortest text that reads back the same.
    {"Double",
     [] {
       constexpr double kInf = std::numeric_limits<double>::infinity();
       ExpectDump<double>({{0.1 + 0.2, "0.30000000000000004"},
                           {1234567.0, "1234567"},
                           {0.1, "0.1"},
                           {-0.0, "-0"},
                           {1e300, "1e+300"},
                           {std::numeric_limits<double>::denorm_min(), "5e-324"},
                           {kInf, "inf"},
                           {-kInf, "-inf"},
                           {std::numeric_limits<double>::quiet_NaN(), "nan"},
                           {-std::numeric_limits<double>::quiet_NaN(), "-nan"},
                           {std::numeric_limits<double>::signaling_NaN(), "nan"}});
     }},
    {"Float",
     [] {
       ExpectDump<float>({{0.1F, "0.1"},
                          {1234567.0F, "1234567"},
                          {3.4028235e38F, "3.4028235e+38"},
                          {std::numeric_limits<float>::signaling_NaN(), "nan"}});
     }},
    // Exact in double as well: valgrind computes long double at double
    // precision. LongDoubleTest holds the values only long double can.
    {"LongDouble",
     [] {
       ExpectDump<long double>({{1234567.0L, "1234567"},
                                {-2.5L, "-2.5"},
                                {0.375L, "0.375"},
                                {1e16L, "1e+16"},
                                {123456789012.5L, "123456789012.5"},
                                {-0.0L, "-0"}});
     }},
    {"Bool",
     [] {
       ExpectDump<bool>({{true, "true"}, {false, "false"}});
     }},
    {"Char",
     [] {
       ExpectDump<char>({{'A', "A"}, {' ', " "}});
     }},
    {"Strings",
     [] {
       ExpectDump<std::string>({{"hello", "hello"}, {"big wide", "big wide"}, {"", ""}});
       ExpectDump<std::string_view>({{"a view", "a view"}});
     }},
    {"ConstElementsAsTheirPlainType",
     [] {
       ExpectDump<const double>({{0.1 + 0.2, "0.30000000000000004"}});
       ExpectDump<const bool>({{false, "false"}});
       ExpectDump<const std::int8_t>({{-1, "-1"}});
       ExpectDump<const char>({{'A', "A"}});
     }},
    {"AnythingElseThroughItsOperatorShift",
     [] {
       ExpectDump<Point>({{{1, 2}, "(1,2)"}, {{3, -4}, "(3,-4)"}});
       ExpectDump<const char*>({{"text", "text"}});
     }},
    {"TextsLongerThanAnyLineBeforeThemAndShorterAgain",
     [] {
       const std::string longer(5000, 'y');
       const std::string longest(70000, 'w');
       ExpectDump<Repeated>({{{3, 'x'}, "xxx"},
                             {{longer.size(), 'y'}, longer},
                             {{2, 'z'}, "zz"},
                             {{longest.size(), 'w'}, longest},
                             {{0, 'v'}, ""}});
       ExpectDump<std::string>({{longer, longer}, {"zz", "zz"}, {longest, longest}});
     }},
};

class TypeFamilyTest : public testing::TestWithParam<TypeFamily> {};

// Values print as std::format("{}", value) prints them.
TEST_P(TypeFamilyTest, PrintsAsStdFormatDoes) { GetParam().expectDumps(); }

INSTANTIATE_TEST_SUITE_P(TextForm, TypeFamilyTest, testing::ValuesIn(kTypeFamilies),
                         [](const testing::TestParamInfo<TypeFamily>& family) {
                           return std::string(family.param.name);
                         });

TEST(ElementTypeTest, AStringChainWorks) {
  linked::Node<std::string> head{"hello"};
  const ChainOwner owner(head);
  head.Add("world");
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
    out << std::hex << std::showbase << std::uppercase << std::showpos << std::setprecision(2)
        << std::setfill('*') << std::setw(12);
    out.imbue(WithGrouping(std::locale::classic()));
    return out;
  }
};

// Nothing a value's operator<< does to the stream bends its line or the next.
TEST(TextFormTest, EveryValueStartsFromAFreshStream) {
  ExpectDump<Failing>({{{1}, "half1"}, {{2}, "half2"}, {{3}, "half3"}});
  ExpectDump<Sticky>({{{1000000}, "1000000 1.23457"}, {{255}, "255 1.23457"}});
}

TEST(TextFormTest, TheGlobalLocaleDoesNotGroupDigits) {
#if !__cpp_rtti
  GTEST_SKIP() << "built without RTTI: libstdc++ cannot install a facet defined here";
#endif
  const std::locale saved = std::locale::global(WithGrouping(std::locale::classic()));
  ExpectDump<Point>({{{1000000, -2000}, "(1000000,-2000)"}});
  ExpectDump<std::int64_t>({{1234567, "1234567"}});
  std::locale::global(saved);
}

// A type without operator<< can use every operation but the dump, whose
// misuse tests/misuse/no_text_form.cpp shows.
struct Unprintable {
  int id;
  bool operator==(const Unprintable&) const = default;
};
static_assert(linked::Printable<std::int64_t> && linked::Printable<std::string> &&
              linked::Printable<Point> && linked::Printable<const char*> &&
              linked::Printable<const double> && linked::Printable<long double>);
#ifdef __SIZEOF_INT128__
static_assert(linked::Printable<linked::detail::Int128>);
#endif
// C++20 gives the wide character types, and strings of them, no operator<<
// to a narrow stream; some libraries still print them as numbers.
static_assert(!linked::Printable<Unprintable> && !linked::Printable<wchar_t> &&
              !linked::Printable<char8_t> && !linked::Printable<char16_t> &&
              !linked::Printable<char32_t> && !linked::Printable<const wchar_t> &&
              !linked::Printable<const wchar_t*> && !linked::Printable<const char8_t*> &&
              !linked::Printable<char16_t*> && !linked::Printable<const char32_t* const>);

TEST(ElementTypeTest, AnUnprintableTypeUsesEveryOtherOperation) {
  linked::Node<Unprintable> head{{1}};
  const ChainOwner owner(head);
  head.Add({3});
  head.Insert({2}, 1);
  EXPECT_EQ(head.Index({3}), 2);
  EXPECT_EQ(head.GoToEnd().val.id, 3);
  EXPECT_EQ(head.GoToPosition(2).val.id, 2);
}

// Counts the calls that hand it text, and takes text only while `accepting`.
class RecordingBuffer : public std::streambuf {
 public:
  explicit RecordingBuffer(bool accepting) : accepting_(accepting) {}
  std::vector<std::string> pieces;

 protected:
  int_type overflow(int_type ch) override {
    return xsputn(nullptr, 0) == 0 && !accepting_ ? traits_type::eof() : ch;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pieces.emplace_back(text, text + count);
    return accepting_ ? count : 0;
  }

 private:
  bool accepting_;
};

// Counts the values printed.
struct Counted {
  int id;
  bool operator==(const Counted&) const = default;
  static inline int printed = 0;
  friend std::ostream& operator<<(std::ostream& out, const Counted& counted) {
    ++printed;
    return out << counted.id;
  }
};

// A chain of three values of type T, dumped both ways.
template <class T>
struct ThreeNodes {
  linked::Node<T> head;
  ChainOwner<T> owner{head};
  ThreeNodes(T first, T second, T third) : head{first} {
    head.Add(second);
    head.Add(third);
  }
};

// Sets every format setting a stream has to something other than its default.
void BendFormat(std::ostream& out) {
  out << std::hex << std::showbase << std::uppercase << std::showpos << std::left
      << std::setprecision(2) << std::setfill('*') << std::setw(40);
  out.imbue(WithGrouping(std::locale::classic()));
}

TEST(StreamDumpTest, WritesTheStdoutLinesWhateverTheStreamsFormat) {
  const ThreeNodes<std::int64_t> numbers(1000000, -42, 255);
  const ThreeNodes<Point> points({1000, 2}, {-3, 4}, {5, 6});
  for (const bool bent : {false, true}) {
    SCOPED_TRACE(bent ? "a stream with every format setting changed" : "a fresh stream");
    std::ostringstream numbersOut;
    std::ostringstream pointsOut;
    if (bent) {
      BendFormat(numbersOut);
      BendFormat(pointsOut);
    }
    numbers.head.GoToEndWithOutput(numbersOut);
    points.head.GoToEndWithOutput(pointsOut);
    EXPECT_EQ(numbersOut.str(), DumpOf(numbers.head));
    EXPECT_EQ(pointsOut.str(), DumpOf(points.head));
    EXPECT_EQ(numbersOut.str().substr(0, 9), "{1000000 ");
    EXPECT_EQ(pointsOut.str().substr(0, 10), "{(1000,2) ");
    if (bent) {
      // The dump leaves the caller's settings as they were, width included.
      std::ostringstream expected;
      BendFormat(expected);
      EXPECT_EQ(numbersOut.flags(), expected.flags());
      EXPECT_EQ(numbersOut.width(), 40);
      EXPECT_EQ(numbersOut.fill(), '*');
      EXPECT_EQ(numbersOut.precision(), 2);
#if __cpp_rtti
      EXPECT_EQ(std::use_facet<std::numpunct<char>>(numbersOut.getloc()).thousands_sep(), ',');
#endif
    }
  }
}

TEST(StreamDumpTest, HandsTheStreamEachLineWhole) {
  const ThreeNodes<std::int64_t> numbers(12, 4, 7);
  const ThreeNodes<std::string> strings("hello", std::string(3000, 'w'), "");
  const ThreeNodes<Repeated> repeated({2, 'x'}, {9000, 'y'}, {1, 'z'});
  const auto expectWhole = [](const auto& head) {
    RecordingBuffer buffer(true);
    std::ostream out(&buffer);
    head.GoToEndWithOutput(out);
    std::string joined;
    for (const std::string& piece : buffer.pieces) {
      EXPECT_EQ(piece.find('\n'), piece.size() - 1) << "a piece that is not one line: " << piece;
      joined += piece;
    }
    EXPECT_EQ(buffer.pieces.size(), 3U);
    EXPECT_EQ(joined, DumpOf(head));
    EXPECT_TRUE(out.good());
  };
  expectWhole(numbers.head);
  expectWhole(strings.head);
  expectWhole(repeated.head);
}

// The dump reports nothing itself: the stream's state is the caller's to read.
TEST(StreamDumpTest, LeavesAFailedStreamsStateToTheCaller) {
  const ThreeNodes<std::int64_t> numbers(12, 4, 7);
  const ThreeNodes<Point> points({1, 2}, {3, 4}, {5, 6});
  {
    SCOPED_TRACE("a stream already failed");
    std::ostringstream out;
    out.setstate(std::ios::failbit);
    numbers.head.GoToEndWithOutput(out);
    points.head.GoToEndWithOutput(out);
    EXPECT_EQ(out.rdstate(), std::ios::failbit);
    EXPECT_EQ(out.str(), "");
  }
  {
    SCOPED_TRACE("a buffer that refuses the text");
    RecordingBuffer buffer(false);
    std::ostream out(&buffer);
    numbers.head.GoToEndWithOutput(out);
    EXPECT_TRUE(out.bad());
    EXPECT_EQ(buffer.pieces.size(), 1U);
    // Nothing more is composed for a stream that took nothing.
    Counted::printed = 0;
    const ThreeNodes<Counted> counted({1}, {2}, {3});
    counted.head.GoToEndWithOutput(out);
    EXPECT_EQ(Counted::printed, 0);
    RecordingBuffer refusing(false);
    out.rdbuf(&refusing);  // clears the state too
    counted.head.GoToEndWithOutput(out);
    EXPECT_EQ(Counted::printed, 1) << "the dump went on after the stream failed";
    EXPECT_TRUE(out.bad());
  }
}

TEST(StreamDumpTest, ThrowsWhereTheStreamsExceptionMaskAsks) {
#if __cpp_exceptions
  const ThreeNodes<std::int64_t> numbers(12, 4, 7);
  RecordingBuffer buffer(false);
  std::ostream out(&buffer);
  out.exceptions(std::ios::badbit);
  EXPECT_THROW(numbers.head.GoToEndWithOutput(out), std::ios_base::failure);
  EXPECT_TRUE(out.bad());
#else
  GTEST_SKIP() << "built without exceptions";
#endif
}

#if __cpp_exceptions
// Has its operator<< ask the stream to take more text than any object can
// hold, so that the dump's line buffer fails to grow, as it would when the
// heap runs out, before it reads a character.
struct TooLong {
  bool operator==(const TooLong&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const TooLong& /*tooLong*/) {
    const char text[] = "x";
    return out.write(text, std::numeric_limits<std::streamsize>::max());
  }
};
#endif

// A stream inserter catches what the line buffer throws when it cannot
// grow and only sets the stream's badbit; the dump must throw it on rather
// than write the line without its value.
TEST(StreamDumpTest, AValueTooLongForMemoryThrowsAndWritesNothing) {
#if __cpp_exceptions
  const linked::Node<TooLong> node{TooLong{}};
  std::ostringstream out;
  EXPECT_THROW(node.GoToEndWithOutput(out), std::bad_alloc);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(linked_test::CapturedStdout(
                [&node] { EXPECT_THROW(node.GoToEndWithOutput(), std::bad_alloc); }),
            "");
#else
  GTEST_SKIP() << "built without exceptions";
#endif
}

// Values that double cannot hold, with the shortest texts that read back as
// them, worked out exactly from each format's bits. The last one needs the
// longest text of its format: max_digits10 digits, a sign and a 4-digit
// exponent.
std::vector<Shown<long double>> WideLongDoubles() {
  const long double trueMin = std::numeric_limits<long double>::denorm_min();
  const long double inf = std::numeric_limits<long double>::infinity();
  // The same in every format; 0.0001 is shorter in scientific notation.
  std::vector<Shown<long double>> cases = {{0.0001L, "1e-04"},
                                           {inf, "inf"},
                                           {-inf, "-inf"},
                                           {std::numeric_limits<long double>::quiet_NaN(), "nan"}};
#if LDBL_MANT_DIG == 64  // x87 extended precision
  cases.insert(cases.end(), {{1.0L + LDBL_EPSILON, "1.0000000000000000001"},
                             {LDBL_MAX, "1.189731495357231765e+4932"},
                             {trueMin, "4e-4951"},
                             {1.0L / 3, "0.33333333333333333334"},
                             {-LDBL_MIN, "-3.3621031431120935063e-4932"},
                             {-0xe.b2ddc59760d03dbp+16380L, "-1.09296888317186086535e+4932"}});
#elif LDBL_MANT_DIG == 113  // IEEE quadruple precision
  cases.insert(cases.end(), {{1.0L + LDBL_EPSILON, "1.0000000000000000000000000000000002"},
                             {LDBL_MAX, "1.189731495357231765085759326628007e+4932"},
                             {trueMin, "6e-4966"},
                             {1.0L / 3, "0.3333333333333333333333333333333333"},
                             {-LDBL_MIN, "-3.3621031431120935062626778173217526e-4932"},
                             {-0x1.f9386d52aef5acb90e3e461c17ddp+4673L,
                              "-1.01955501788102097437526907496863175e+1407"}});
#elif LDBL_MANT_DIG == 53   // as double
  cases.insert(cases.end(), {{1.0L + LDBL_EPSILON, "1.0000000000000002"},
                             {LDBL_MAX, "1.7976931348623157e+308"},
                             {trueMin, "5e-324"},
                             {1.0L / 3, "0.3333333333333333"},
                             {-LDBL_MIN, "-2.2250738585072014e-308"}});
#else
  static_cast<void>(trueMin);
  return {};
#endif
  return cases;
}

// The number of significant digits in a shortest text.
int SignificantDigits(std::string_view text) {
  int digits = 0;
  bool leading = true;
  for (const char c : text.substr(0, text.find('e'))) {
    if (c >= '1' && c <= '9') {
      leading = false;
    }
    digits += (c >= '0' && c <= '9' && !leading) ? 1 : 0;
  }
  if (text.find('e') == std::string_view::npos && text.find('.') == std::string_view::npos) {
    while (text.back() == '0') {  // trailing zeros of an integer hold no digit
      text.remove_suffix(1);
      --digits;
    }
  }
  return digits;
}

TEST(LongDoubleTest, PrintsTheShortestTextThatReadsBackAtFullWidth) {
  if (!LongDoubleRunsAtFullWidth()) {
    GTEST_SKIP() << kValgrindSkip;
  }
  const std::vector<Shown<long double>> cases = WideLongDoubles();
  if (cases.empty()) {
    GTEST_SKIP() << "no known texts for a long double of " << LDBL_MANT_DIG << " bits";
  }
  for (const Shown<long double>& c : cases) {
    SCOPED_TRACE(testing::Message() << "expected " << c.text);
    linked::Node<long double> node{c.val};
    EXPECT_EQ(DumpOf(node), "{" + std::string(c.text) + " <nil>}\n");
    EXPECT_EQ(StreamDumpOf(node), "{" + std::string(c.text) + " <nil>}\n");
    // The caller's rounding mode changes no text, neither the library's nor
    // the trial's, whose snprintf and strtold would follow it.
    for (const int mode : {FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
      SCOPED_TRACE(testing::Message() << "rounding mode " << mode);
      ASSERT_EQ(std::fesetround(mode), 0);
      const std::string dumped = DumpOf(node);
      char trial[64];
      const std::string_view tried(
          trial, static_cast<std::size_t>(
                     linked::detail::FormatLongDoubleByRoundTrip(trial, c.val) - trial));
      const int after = std::fegetround();
      std::fesetround(FE_TONEAREST);
      EXPECT_EQ(dumped, "{" + std::string(c.text) + " <nil>}\n");
      EXPECT_EQ(tried, c.text);
      EXPECT_EQ(after, mode) << "the caller's rounding mode is not restored";
    }
    if (!std::isfinite(c.val)) {
      continue;
    }
    // The text reads back as the value, and one digit fewer cannot.
    EXPECT_EQ(std::strtold(std::string(c.text).c_str(), nullptr), c.val);
    const int digits = SignificantDigits(c.text);
    if (digits > 1) {
      char fewer[64];
      std::snprintf(fewer, sizeof fewer, "%.*Le", digits - 2, c.val);
      EXPECT_NE(std::strtold(fewer, nullptr), c.val) << fewer << " reads back too";
    }
  }
}

}  // namespace
