// SPDX-License-Identifier: MIT
// linked::Chain beside std::forward_list: each operation on both, with the
// same values built in the same order, of std::int64_t and of 40-character
// std::strings, at 1,000, 100,000 and 1,000,000 elements. bench/ratios.py
// pairs each BM_Chain_ benchmark with its BM_ForwardList_ twin.
#include <benchmark/benchmark.h>
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <string>
#include <utility>
#include <vector>

#include "list/node.hpp"

// GCC 12 at -O2 reports a null dereference inside libstdc++'s own
// forward_list::sort, on a path that never runs.
#pragma GCC diagnostic ignored "-Wnull-dereference"

namespace {

// The values of a container of `count` elements, in a scattered order: a
// multiplicative hash of each position.
template <class T>
std::vector<T> Values(std::int64_t count);
template <>
std::vector<std::int64_t> Values(std::int64_t count) {
  std::vector<std::int64_t> values;
  for (std::int64_t i = 0; i < count; ++i) {
    values.push_back((i * 2'654'435'761) % (4 * count));
  }
  return values;
}
template <>
std::vector<std::string> Values(std::int64_t count) {
  std::vector<std::string> values;
  for (const std::int64_t number : Values<std::int64_t>(count)) {
    std::string text = std::to_string(number);
    values.push_back(std::string(40 - text.size(), 'x') + text);  // never kept inside the string
  }
  return values;
}

// Appends without a walk: a Chain by its own push_back, a forward_list by
// insert_after on the iterator it keeps to its last element.
template <class T>
void AppendTo(linked::Chain<T>& chain, const T& value,
              typename linked::Chain<T>::iterator& /*last*/) {
  chain.Add(value);
}
template <class T>
void AppendTo(std::forward_list<T>& list, const T& value,
              typename std::forward_list<T>::iterator& last) {
  last = list.insert_after(last, value);
}

template <class List>
List Make(const std::vector<typename List::value_type>& values) {
  List list;
  auto last = list.before_begin();
  for (const auto& value : values) {
    AppendTo(list, value, last);
  }
  return list;
}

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
void OnAFreshCopy(benchmark::State& state, Change change) {
  const List original = Make<List>(ValuesFor<List>(state));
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
  OnAFreshCopy<List>(state, [](List& list) {
    for (auto at = list.begin(); at != list.end() && std::next(at) != list.end(); ++at) {
      list.erase_after(at);
    }
  });
}

template <class List>
void RemoveIf(benchmark::State& state) {
  OnAFreshCopy<List>(state, [](List& list) {
    const auto pivot = *list.begin();
    benchmark::DoNotOptimize(list.remove_if([&pivot](const auto& value) { return value < pivot; }));
  });
}

template <class List>
void Sort(benchmark::State& state) {
  OnAFreshCopy<List>(state, [](List& list) { list.sort(); });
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

// A value that Values never gives.
template <class T>
T Absent();
template <>
std::int64_t Absent() {
  return -1;
}
template <>
std::string Absent() {
  return "absent";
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
double Fastest(const std::vector<double>& runs) {
  return *std::min_element(runs.begin(), runs.end());
}

// Registers BM_Chain_<operation>_<type> and BM_ForwardList_<operation>_<type>
// for each size, the Chain first.
void Register(const std::string& operation, const char* type, Bench onChain, Bench onForwardList) {
  for (const auto& [kind, run] : {std::pair{"Chain", onChain}, {"ForwardList", onForwardList}}) {
    benchmark::RegisterBenchmark(("BM_" + std::string(kind) + "_" + operation + "_" + type).c_str(),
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
  using C = linked::Chain<T>;
  using F = std::forward_list<T>;
  Register("PushFront", type, PushFront<C>, PushFront<F>);
  Register("Append", type, Append<C>, Append<F>);
  Register("EraseEveryOther", type, EraseEveryOther<C>, EraseEveryOther<F>);
  Register("RemoveIf", type, RemoveIf<C>, RemoveIf<F>);
  Register("Sort", type, Sort<C>, Sort<F>);
  Register("Reverse", type, Reverse<C>, Reverse<F>);
  Register("Merge", type, Merge<C>, Merge<F>);
  Register("Copy", type, Copy<C>, Copy<F>);
  Register("CopyAssign", type, CopyAssign<C>, CopyAssign<F>);
  Register("MoveConstruct", type, MoveConstruct<C>, MoveConstruct<F>);
  Register("Equal", type, Equal<C>, Equal<F>);
  Register("Find", type, Find<C>, Find<F>);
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
  RegisterAll<std::int64_t>("Int");
  RegisterAll<std::string>("String");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
