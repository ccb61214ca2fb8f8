// SPDX-License-Identifier: MIT
// linked::Chain beside its peers (bench/peers.hpp): std::forward_list, and
// where Boost is found its container::slist and an intrusive::slist that
// keeps its last node and size. Each operation on each, with the same values
// built in the same order, of std::int64_t and of 40-character std::strings,
// at 1,000, 100,000 and 1,000,000 elements. bench/ratios.py pairs each
// BM_Chain_ benchmark with its BM_ForwardList_, BM_BoostSlist_ and
// BM_IntrusiveSlist_ twins.
#include <benchmark/benchmark.h>
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <forward_list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "bench/peers.hpp"
#include "list/node.hpp"

// GCC 12 at -O2 reports a null dereference inside libstdc++'s own
// forward_list::sort, on a path that never runs.
#pragma GCC diagnostic ignored "-Wnull-dereference"

namespace {

using bench::Make;

template <class List>
std::vector<typename List::value_type> ValuesFor(const benchmark::State& state) {
  return bench::Values<typename List::value_type>(state.range(0));
}

template <class List>
void PushFront(benchmark::State& state) {
  const auto values = ValuesFor<List>(state);
  for (auto _ : state) {
    List list;
    for (const auto& value : values) {
      list.push_front(value);
    }
    benchmark::DoNotOptimize(list);
  }
}

template <class List>
void Append(benchmark::State& state) {
  const auto values = ValuesFor<List>(state);
  for (auto _ : state) {
    List list = Make<List>(values);
    benchmark::DoNotOptimize(list);
  }
}

// Runs `change` on a fresh copy of a container of the values each time; the
// copying and the freeing are not timed.
template <class List, class Change>
void OnAFreshCopy(benchmark::State& state, const List& original, Change change) {
  for (auto _ : state) {
    state.PauseTiming();
    List* const list = new List(original);
    state.ResumeTiming();
    change(*list);
    benchmark::DoNotOptimize(*list);
    state.PauseTiming();
    delete list;
    state.ResumeTiming();
  }
}

template <class List>
void EraseEveryOther(benchmark::State& state) {
  OnAFreshCopy<List>(state, Make<List>(ValuesFor<List>(state)), [](List& list) {
    for (auto at = list.begin(); at != list.end() && std::next(at) != list.end(); ++at) {
      list.erase_after(at);
    }
  });
}

// Takes out the half of the elements below the median, scattered through
// the list.
template <class List>
void RemoveIf(benchmark::State& state) {
  const auto values = ValuesFor<List>(state);
  const auto pivot = bench::Median(values);
  OnAFreshCopy<List>(state, Make<List>(values), [&pivot](List& list) {
    list.remove_if([&pivot](const auto& value) { return value < pivot; });
  });
}

template <class List>
void Sort(benchmark::State& state) {
  OnAFreshCopy<List>(state, Make<List>(ValuesFor<List>(state)), [](List& list) { list.sort(); });
}

template <class List>
void Reverse(benchmark::State& state) {
  List list = Make<List>(ValuesFor<List>(state));
  for (auto _ : state) {
    list.reverse();
    benchmark::DoNotOptimize(list);
  }
}

// Merges two sorted halves of the values, made afresh each time.
template <class List>
void Merge(benchmark::State& state) {
  auto values = ValuesFor<List>(state);
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::sort(values.begin(), middle);
  std::sort(middle, values.end());
  const List first = Make<List>({values.begin(), middle});
  const List second = Make<List>({middle, values.end()});
  for (auto _ : state) {
    state.PauseTiming();
    List* const into = new List(first);
    List from = second;
    state.ResumeTiming();
    into->merge(from);
    benchmark::DoNotOptimize(*into);
    state.PauseTiming();
    delete into;
    state.ResumeTiming();
  }
}

template <class List>
void Copy(benchmark::State& state) {
  const List original = Make<List>(ValuesFor<List>(state));
  for (auto _ : state) {
    List copy(original);
    benchmark::DoNotOptimize(copy);
  }
}

// Assigns into a container of as many elements: its nodes are reused.
template <class List>
void CopyAssign(benchmark::State& state) {
  const auto values = ValuesFor<List>(state);
  const List original = Make<List>(values);
  List target = Make<List>(values);
  for (auto _ : state) {
    target = original;
    benchmark::DoNotOptimize(target);
  }
}

// A move construction, and the move assignment that puts the elements back.
template <class List>
void MoveConstruct(benchmark::State& state) {
  List list = Make<List>(ValuesFor<List>(state));
  for (auto _ : state) {
    List moved(std::move(list));
    benchmark::DoNotOptimize(moved);
    list = std::move(moved);
  }
}

template <class List>
void Equal(benchmark::State& state) {
  const auto values = ValuesFor<List>(state);
  const List left = Make<List>(values);
  const List right = Make<List>(values);
  for (auto _ : state) {
    benchmark::DoNotOptimize(left == right);
  }
}

// Looks for a value that is not there, walking everything.
template <class List>
void Find(benchmark::State& state) {
  const List list = Make<List>(ValuesFor<List>(state));
  const auto absent = bench::Absent<typename List::value_type>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::find(list.begin(), list.end(), absent));
  }
}

using Bench = void (*)(benchmark::State&);

// The fastest of the repetitions, reported beside their mean and median:
// noise on a shared machine only ever adds time.
double Fastest(const std::vector<double>& runs) {
  return *std::min_element(runs.begin(), runs.end());
}

// Registers BM_<peer>_<operation>_<type> for each size and each peer this
// build holds, the Chain first. `pick` gives the benchmark of a peer's type.
template <class T, class Pick>
void Register(const std::string& operation, const char* type, Pick pick) {
  std::vector<std::pair<const char*, Bench>> peers = {
      {"Chain", pick(std::type_identity<linked::Chain<T>>{})},
      {"ForwardList", pick(std::type_identity<std::forward_list<T>>{})}};
#if LINKED_BENCH_BOOST
  peers.emplace_back("BoostSlist", pick(std::type_identity<bench::BoostSlist<T>>{}));
  peers.emplace_back("IntrusiveSlist", pick(std::type_identity<bench::IntrusiveSlist<T>>{}));
#endif
  for (const auto& [peer, run] : peers) {
    benchmark::RegisterBenchmark(("BM_" + std::string(peer) + "_" + operation + "_" + type).c_str(),
                                 run)
        ->Arg(1'000)
        ->Arg(100'000)
        ->Arg(1'000'000)
        ->Unit(benchmark::kMicrosecond)
        ->ComputeStatistics("min", Fastest);
  }
}

template <class T>
void RegisterAll(const char* type) {
  // clang-format off
  Register<T>("PushFront", type, []<class L>(std::type_identity<L>) { return Bench{PushFront<L>}; });
  Register<T>("Append", type, []<class L>(std::type_identity<L>) { return Bench{Append<L>}; });
  Register<T>("EraseEveryOther", type, []<class L>(std::type_identity<L>) { return Bench{EraseEveryOther<L>}; });
  Register<T>("RemoveIf", type, []<class L>(std::type_identity<L>) { return Bench{RemoveIf<L>}; });
  Register<T>("Sort", type, []<class L>(std::type_identity<L>) { return Bench{Sort<L>}; });
  Register<T>("Reverse", type, []<class L>(std::type_identity<L>) { return Bench{Reverse<L>}; });
  Register<T>("Merge", type, []<class L>(std::type_identity<L>) { return Bench{Merge<L>}; });
  Register<T>("Copy", type, []<class L>(std::type_identity<L>) { return Bench{Copy<L>}; });
  Register<T>("CopyAssign", type, []<class L>(std::type_identity<L>) { return Bench{CopyAssign<L>}; });
  Register<T>("MoveConstruct", type, []<class L>(std::type_identity<L>) { return Bench{MoveConstruct<L>}; });
  Register<T>("Equal", type, []<class L>(std::type_identity<L>) { return Bench{Equal<L>}; });
  Register<T>("Find", type, []<class L>(std::type_identity<L>) { return Bench{Find<L>}; });
  // clang-format on
}

}  // namespace

int main(int argc, char** argv) {
#ifdef M_TRIM_THRESHOLD
  // Keeps glibc from handing freed memory back to the system after each
  // iteration, only to fault it in again in the next: that costs more than
  // the work measured, and varies from run to run.
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  mallopt(M_MMAP_THRESHOLD, INT_MAX);
#endif
  if (!bench::kWithBoost) {
    std::fprintf(stderr, "chain_benchmark: %s\n", bench::kWithoutBoost);
  }
  // In the console's header and the JSON report's context, which
  // bench/ratios.py repeats.
  benchmark::AddCustomContext(
      "boost", bench::kWithBoost ? "container::slist, intrusive::slist" : bench::kWithoutBoost);
  RegisterAll<std::int64_t>("Int");
  RegisterAll<std::string>("String");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
