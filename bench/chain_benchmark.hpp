// SPDX-License-Identifier: MIT
// The operations that bench/chain_benchmark.cpp times, each a benchmark
// template over the container, and what registers them for one peer. Each
// peer's benchmarks are instantiated in a source file of their own
// (chain_benchmark.cpp: the Chain; chain_benchmark_forward_list.cpp;
// chain_benchmark_boost.cpp): in one file with Boost's, g++ stopped inlining
// the forward_list<std::string> moves' empty clear() and the move pair took
// 2.9 ns instead of 0.5.
#ifndef LINKED_BENCH_CHAIN_BENCHMARK_HPP
#define LINKED_BENCH_CHAIN_BENCHMARK_HPP

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "bench/peers.hpp"

// GCC 12 at -O2 reports a null dereference inside libstdc++'s own
// forward_list::sort, on a path that never runs.
#pragma GCC diagnostic ignored "-Wnull-dereference"

namespace bench {

template <class List>
std::vector<typename List::value_type> ValuesFor(const benchmark::State& state) {
  return Values<typename List::value_type>(state.range(0));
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
  const auto pivot = Median(values);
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
  const auto absent = Absent<typename List::value_type>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::find(list.begin(), list.end(), absent));
  }
}

using Bench = void (*)(benchmark::State&);

// The fastest of the repetitions, reported beside their mean and median:
// noise on a shared machine only ever adds time.
inline double Fastest(const std::vector<double>& runs) {
  return *std::min_element(runs.begin(), runs.end());
}

// Registers BM_<peer>_<operation>_<type> for each operation on List, at
// each size.
template <class List>
void RegisterPeer(const char* peer, const char* type) {
  const std::pair<const char*, Bench> operations[] = {{"PushFront", PushFront<List>},
                                                      {"Append", Append<List>},
                                                      {"EraseEveryOther", EraseEveryOther<List>},
                                                      {"RemoveIf", RemoveIf<List>},
                                                      {"Sort", Sort<List>},
                                                      {"Reverse", Reverse<List>},
                                                      {"Merge", Merge<List>},
                                                      {"Copy", Copy<List>},
                                                      {"CopyAssign", CopyAssign<List>},
                                                      {"MoveConstruct", MoveConstruct<List>},
                                                      {"Equal", Equal<List>},
                                                      {"Find", Find<List>}};
  for (const auto& [operation, run] : operations) {
    const std::string name = std::string("BM_") + peer + "_" + operation + "_" + type;
    benchmark::RegisterBenchmark(name.c_str(), run)
        ->Arg(1'000)
        ->Arg(100'000)
        ->Arg(1'000'000)
        ->Unit(benchmark::kMicrosecond)
        ->ComputeStatistics("min", Fastest);
  }
}

// Each in a source file of its own.
void RegisterForwardList();
void RegisterBoostPeers();  // registers nothing without Boost

}  // namespace bench

#endif  // LINKED_BENCH_CHAIN_BENCHMARK_HPP
