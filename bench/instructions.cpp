// SPDX-License-Identifier: MIT
// The driver that bench/instructions.sh runs under callgrind: builds the
// input of one operation on one container, then runs the operation once
// between callgrind's client requests, so that the count is the operation's
// alone, its allocations included, and the input's building is left out.
//
// Each driver is built for one container, operation and element type, given
// as -DLINKED_BENCH_CONTAINER=, -DLINKED_BENCH_OPERATION= and
// -DLINKED_BENCH_TYPE= (bench/instructions.sh lists them), and takes the
// number of elements as its one argument. One program for all of them
// changed what the compiler inlined: std::find over strings on a Chain called
// string's == out of line, 17 instructions an element where alone it takes 5.
// A driver for a Boost peer built without Boost exits with status 3 and says
// so. Outside valgrind the client requests do nothing, so a run by hand checks
// the operation's result.
#include <valgrind/callgrind.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <forward_list>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "bench/peers.hpp"

// GCC 12 at -O2 reports a null dereference inside libstdc++'s own
// forward_list::sort, on a path that never runs.
#pragma GCC diagnostic ignored "-Wnull-dereference"

#define LINKED_BENCH_TEXT_OF(word) #word
#define LINKED_BENCH_TEXT(word) LINKED_BENCH_TEXT_OF(word)

namespace {

constexpr std::string_view kContainer = LINKED_BENCH_TEXT(LINKED_BENCH_CONTAINER);
constexpr std::string_view kOperation = LINKED_BENCH_TEXT(LINKED_BENCH_OPERATION);
constexpr std::string_view kType = LINKED_BENCH_TEXT(LINKED_BENCH_TYPE);

static_assert(kType == "int64" || kType == "string", "LINKED_BENCH_TYPE is int64 or string");
using Value = std::conditional_t<kType == "int64", std::int64_t, std::string>;

constexpr bool kBoostPeer = kContainer == "boost_slist" || kContainer == "intrusive_slist";
static_assert(kContainer == "chain" || kContainer == "forward_list" || kBoostPeer,
              "LINKED_BENCH_CONTAINER is chain, forward_list, boost_slist or intrusive_slist");

// The container measured; void for a Boost peer built without Boost.
[[maybe_unused]] auto ContainerType() {
  if constexpr (kContainer == "chain") {
    return std::type_identity<linked::Chain<Value>>{};
  } else if constexpr (kContainer == "forward_list") {
    return std::type_identity<std::forward_list<Value>>{};
#if LINKED_BENCH_BOOST
  } else if constexpr (kContainer == "boost_slist") {
    return std::type_identity<bench::BoostSlist<Value>>{};
  } else if constexpr (kContainer == "intrusive_slist") {
    return std::type_identity<bench::IntrusiveSlist<Value>>{};
#endif
  } else {
    return std::type_identity<void>{};
  }
}
using Container = decltype(ContainerType())::type;

// How many move pairs the move operation runs; bench/instructions.sh divides
// by the same number.
constexpr int kMovePairs = 1000;

// What the operation leaves, kept from the optimiser.
template <class T>
void Keep(const T& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

// Runs `operation` once and counts it, and nothing else. Out of line, so that
// the operation compiles as it would anywhere, not folded into main.
template <class Operation>
[[gnu::noinline]] void Measured(Operation operation) {
  CALLGRIND_START_INSTRUMENTATION;
  operation();
  CALLGRIND_STOP_INSTRUMENTATION;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "instructions: %s\n", what);
  std::exit(2);
}

void Check(bool holds, const char* what) {
  if (!holds) {
    Fail(what);
  }
}

template <class List>
std::size_t Length(const List& list) {
  return static_cast<std::size_t>(std::distance(list.begin(), list.end()));
}

template <class List>
bool IsSorted(const List& list) {
  return std::is_sorted(list.begin(), list.end());
}

// Runs the operation on a List of `count` elements.
template <class List>
void Run(std::int64_t count) {
  using T = typename List::value_type;
  auto values = bench::Values<T>(count);
  const auto size = values.size();

  if constexpr (kOperation == "sort_random" || kOperation == "sort_sorted" ||
                kOperation == "sort_reversed") {
    if constexpr (kOperation == "sort_sorted") {
      std::sort(values.begin(), values.end());
    } else if constexpr (kOperation == "sort_reversed") {
      std::sort(values.begin(), values.end(), std::greater<>{});
    }
    List list = bench::Make<List>(values);
    Measured([&list] { list.sort(); });
    Check(IsSorted(list) && Length(list) == size, "sort left the list unsorted");
  } else if constexpr (kOperation == "merge") {
    // Two sorted halves of the values, as the benchmark merges them.
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(size / 2);
    std::sort(values.begin(), middle);
    std::sort(middle, values.end());
    List into = bench::Make<List>({values.begin(), middle});
    List from = bench::Make<List>({middle, values.end()});
    Measured([&into, &from] { into.merge(from); });
    Check(IsSorted(into) && Length(into) == size && from.empty(), "merge went wrong");
  } else if constexpr (kOperation == "move") {
    // A move construction and the move assignment that puts the elements
    // back, kMovePairs times: the script reports it per pair. Not `count`
    // times: Boost's container::slist walks its whole list to move it.
    List list = bench::Make<List>(values);
    Measured([&list] {
      for (int pair = 0; pair < kMovePairs; ++pair) {
        List moved(std::move(list));
        Keep(moved);
        list = std::move(moved);
      }
    });
    Check(Length(list) == size, "a move lost elements");
  } else if constexpr (kOperation == "push_front") {
    List list;
    Measured([&list, &values] {
      for (const auto& value : values) {
        list.push_front(value);
      }
    });
    Check(Length(list) == size, "push_front lost elements");
  } else if constexpr (kOperation == "append") {
    List list;
    Measured([&list, &values] {
      auto last = list.before_begin();
      for (const auto& value : values) {
        bench::AppendTo(list, value, last);
      }
    });
    Check(std::equal(list.begin(), list.end(), values.begin(), values.end()), "append went wrong");
  } else if constexpr (kOperation == "pop_front") {
    List list = bench::Make<List>(values);
    Measured([&list] {
      while (!list.empty()) {
        Keep(list.front());
        list.pop_front();
      }
    });
    Check(list.empty(), "pop_front left elements");
  } else if constexpr (kOperation == "erase_after") {
    List list = bench::Make<List>(values);
    Measured([&list] {
      for (auto at = list.begin(); at != list.end() && std::next(at) != list.end(); ++at) {
        list.erase_after(at);
      }
    });
    Check(Length(list) == (size + 1) / 2, "erase_after took the wrong number");
  } else if constexpr (kOperation == "copy") {
    const List original = bench::Make<List>(values);
    std::optional<List> copy;
    Measured([&copy, &original] { copy.emplace(original); });
    Check(*copy == original, "the copy differs");
  } else if constexpr (kOperation == "copy_assign") {
    // Into a container of as many elements, whose nodes can be reused.
    const List original = bench::Make<List>(values);
    std::vector<T> others = values;
    std::rotate(others.begin(), others.begin() + 1, others.end());
    List target = bench::Make<List>(others);
    Measured([&target, &original] { target = original; });
    Check(target == original, "the assigned copy differs");
  } else if constexpr (kOperation == "destroy") {
    std::optional<List> list(bench::Make<List>(values));
    Measured([&list] { list.reset(); });
  } else if constexpr (kOperation == "reverse") {
    List list = bench::Make<List>(values);
    Measured([&list] { list.reverse(); });
    Check(*list.begin() == values.back(), "reverse went wrong");
  } else if constexpr (kOperation == "remove_if") {
    // Takes out the half below the median, scattered through the list.
    List list = bench::Make<List>(values);
    const T pivot = bench::Median(values);
    Measured(
        [&list, &pivot] { list.remove_if([&pivot](const auto& value) { return value < pivot; }); });
    Check(Length(list) == size - size / 2, "remove_if took the wrong number");
  } else if constexpr (kOperation == "find") {
    const List list = bench::Make<List>(values);
    const T absent = bench::Absent<T>();
    Measured([&list, &absent] { Keep(std::find(list.begin(), list.end(), absent)); });
  } else if constexpr (kOperation == "equal") {
    const List left = bench::Make<List>(values);
    const List right = bench::Make<List>(values);
    bool same = false;
    Measured([&left, &right, &same] {
      same = left == right;
      Keep(same);
    });
    Check(same, "equal lists compared unequal");
  } else {
    static_assert(std::is_void_v<List>, "LINKED_BENCH_OPERATION is none of those above");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if constexpr (std::is_void_v<Container>) {
    std::printf("%s\n", bench::kWithoutBoost);
    return 3;
  } else {
    if (argc != 2) {
      Fail("usage: instructions N, the number of elements");
    }
    const std::int64_t count = std::atoll(argv[1]);
    Check(count >= 2, "N must be at least 2");
    Run<Container>(count);
  }
}
