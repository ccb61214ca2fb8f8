// The dump's exact text, checked against the addresses of the real nodes.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>

#include "list/node.hpp"

namespace {

using linked::ChainOwner;
using IntNode = linked::Node<std::int64_t>;

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

template <class T>
std::string DumpOf(const linked::Node<T>& node) {
  testing::internal::CaptureStdout();
  node.GoToEndWithOutput();
  return testing::internal::GetCapturedStdout();
}

// A node's link and line, spelled out through printf rather than the code
// under test.
std::string AddressOf(const void* node) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%" PRIxPTR, reinterpret_cast<std::uintptr_t>(node));
  return text;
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

// Anything with operator<< prints as that operator writes it.
TEST(ElementTypeTest, AStringChainWorksAndPrintsBare) {
  linked::Node<std::string> head{"hello"};
  const ChainOwner owner(head);
  head.Add("world");
  head.Insert("big wide", 1);
  EXPECT_EQ(head.Index("world"), 2);
  EXPECT_EQ(head.Index("absent"), -1);
  EXPECT_EQ(&head.GoToPosition(2), head.next);
  EXPECT_EQ(head.GoToEnd().val, "world");

  const auto* second = head.next;
  EXPECT_EQ(DumpOf(head), "{hello " + AddressOf(second) + "}\n{big wide " +
                              AddressOf(second->next) + "}\n{world <nil>}\n");
  EXPECT_EQ(DumpOf(linked::Node<std::string>{""}), "{ <nil>}\n");
}

struct Point {
  int x;
  int y;
  bool operator==(const Point&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Point& point) {
    return out << '(' << point.x << ',' << point.y << ')';
  }
};

TEST(ElementTypeTest, AUserTypePrintsThroughItsOperator) {
  linked::Node<Point> head{{1, 2}};
  const ChainOwner owner(head);
  head.Add({3, -4});
  EXPECT_EQ(head.Index({3, -4}), 1);
  EXPECT_EQ(DumpOf(head), "{(1,2) " + AddressOf(head.next) + "}\n{(3,-4) <nil>}\n");
  // Characters and truth values are no numbers: operator<< has its say.
  EXPECT_EQ(DumpOf(linked::Node<char>{'a'}), "{a <nil>}\n");
  EXPECT_EQ(DumpOf(linked::Node<bool>{true}), "{1 <nil>}\n");
}

// A type without operator<< can use every operation but the dump.
struct Unprintable {
  int id;
  bool operator==(const Unprintable&) const = default;
};
template <class T>
concept Dumps = requires(const linked::Node<T>& node) {
  node.GoToEndWithOutput();
};
static_assert(Dumps<std::int64_t> && Dumps<std::string> && Dumps<Point>);
static_assert(!Dumps<Unprintable>);

TEST(ElementTypeTest, AnUnprintableTypeUsesEveryOtherOperation) {
  linked::Node<Unprintable> head{{1}};
  const ChainOwner owner(head);
  head.Add({3});
  head.Insert({2}, 1);
  EXPECT_EQ(head.Index({3}), 2);
  EXPECT_EQ(head.GoToEnd().val.id, 3);
  EXPECT_EQ(head.GoToPosition(2).val.id, 2);
}

}  // namespace
