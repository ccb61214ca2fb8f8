// Each operation of the list beside its std::forward_list counterpart, on
// chains of the same values built in the same allocation order, so that the
// two walk the same memory layout. Compare pairs from one run: bench/ratios.py
// prints their ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <forward_list>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "list/line_writer.hpp"
#include "list/node.hpp"

namespace {

using IntNode = linked::Node<std::int64_t>;
using ForwardList = std::forward_list<std::int64_t>;

// Bytes the allocator holds for the program right now, its own per-block
// overhead included, so that what one node costs can be read off.
std::size_t HeapBytesInUse() { return mallinfo2().uordblks; }

// A chain holding 0, 1, ..., size - 1. Add on the last node walks no links,
// so building a long chain stays linear. Its head is on the heap like every
// other node, so that it allocates `size` nodes as a std::forward_list of
// the same length does: with one node fewer the allocator hands the two sides
// addresses in another order, and a pair then measures the layout.
class Chain {
 public:
  explicit Chain(std::int64_t size) {
    for (std::int64_t i = 1; i < size; ++i) {
      Append(i);
    }
  }
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;

  void Append(std::int64_t value) {
    tail_->Add(value);
    tail_ = tail_->next;
  }
  IntNode& head() { return *head_; }

 private:
  std::unique_ptr<IntNode> head_ = std::make_unique<IntNode>(IntNode{0});
  linked::ChainOwner<std::int64_t> owner_{*head_};
  IntNode* tail_ = head_.get();
};

ForwardList MakeForwardList(std::int64_t size) {
  ForwardList list;
  auto tail = list.before_begin();
  for (std::int64_t i = 0; i < size; ++i) {
    tail = list.insert_after(tail, i);
  }
  return list;
}

// A chain and a forward_list of the same values, their nodes allocated in
// turn, so that both walk memory with the same stride.
struct Twins {
  explicit Twins(std::int64_t size) : chain(1) {
    auto tail = list.insert_after(list.before_begin(), 0);
    for (std::int64_t i = 1; i < size; ++i) {
      chain.Append(i);
      tail = list.insert_after(tail, i);
    }
  }

  Chain chain;
  ForwardList list;
};

// The twins of one size that every read-only benchmark of that size walks, so
// that the two sides of a comparison see the very same memory layout.
Twins& SharedTwins(std::int64_t size) {
  static std::map<std::int64_t, std::unique_ptr<Twins>> twins;
  std::unique_ptr<Twins>& slot = twins[size];
  if (!slot) {
    slot = std::make_unique<Twins>(size);
  }
  return *slot;
}

ForwardList::iterator LastOf(ForwardList& list) {
  auto last = list.begin();
  for (auto it = std::next(last); it != list.end(); ++it) {
    last = it;
  }
  return last;
}

std::int64_t IndexOf(const ForwardList& list, std::int64_t value) {
  std::int64_t index = 0;
  for (const std::int64_t element : list) {
    if (element == value) {
      return index;
    }
    ++index;
  }
  return -1;
}

void SetNodesWalked(benchmark::State& state, std::int64_t per_iteration) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * per_iteration);
}

// What one node costs the heap, the allocator's own overhead included.
template <class Build>
double HeapBytesPerNode(std::int64_t nodes, Build build) {
  const std::size_t before = HeapBytesInUse();
  const auto built = build();
  return static_cast<double>(HeapBytesInUse() - before) / static_cast<double>(nodes);
}

void BM_List_Build(benchmark::State& state) {
  const std::int64_t size = state.range(0);
  for (auto _ : state) {
    Chain chain(size);
    benchmark::DoNotOptimize(&chain.head());
  }
  state.counters["heap_bytes_per_node"] = HeapBytesPerNode(size, [size] { return Chain(size); });
}

void BM_ForwardList_Build(benchmark::State& state) {
  const std::int64_t size = state.range(0);
  for (auto _ : state) {
    ForwardList list = MakeForwardList(size);
    benchmark::DoNotOptimize(&list);
  }
  state.counters["heap_bytes_per_node"] =
      HeapBytesPerNode(size, [size] { return MakeForwardList(size); });
}

void BM_List_GoToEnd(benchmark::State& state) {
  Chain& chain = SharedTwins(state.range(0)).chain;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&chain.head().GoToEnd());
  }
  SetNodesWalked(state, state.range(0));
}

void BM_ForwardList_GoToEnd(benchmark::State& state) {
  ForwardList& list = SharedTwins(state.range(0)).list;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&*LastOf(list));
  }
  SetNodesWalked(state, state.range(0));
}

void BM_List_IndexAbsent(benchmark::State& state) {
  Chain& chain = SharedTwins(state.range(0)).chain;
  for (auto _ : state) {
    benchmark::DoNotOptimize(chain.head().Index(-1));
  }
  SetNodesWalked(state, state.range(0));
}

void BM_ForwardList_IndexAbsent(benchmark::State& state) {
  const ForwardList& list = SharedTwins(state.range(0)).list;
  for (auto _ : state) {
    benchmark::DoNotOptimize(IndexOf(list, -1));
  }
  SetNodesWalked(state, state.range(0));
}

void BM_List_GoToPositionMiddle(benchmark::State& state) {
  Chain& chain = SharedTwins(state.range(0)).chain;
  const std::int64_t middle = state.range(0) / 2;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&chain.head().GoToPosition(middle + 1));
  }
  SetNodesWalked(state, middle);
}

void BM_ForwardList_GoToPositionMiddle(benchmark::State& state) {
  ForwardList& list = SharedTwins(state.range(0)).list;
  const std::int64_t middle = state.range(0) / 2;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&*std::next(list.begin(), middle));
  }
  SetNodesWalked(state, middle);
}

// Each iteration inserts at `index` and then frees the new node again, so
// that the chain keeps its length and the allocator its state throughout.
// Both sides walk to the position once and pay the same free.
void ListInsertAndUndo(benchmark::State& state, std::int64_t index) {
  Chain& chain = SharedTwins(state.range(0)).chain;
  IntNode& before = chain.head().GoToPosition(index);
  for (auto _ : state) {
    chain.head().Insert(-1, index);
    IntNode* const added = before.next;
    before.next = added->next;
    delete added;
  }
}

void ForwardListInsertAndUndo(benchmark::State& state, std::int64_t index) {
  ForwardList& list = SharedTwins(state.range(0)).list;
  for (auto _ : state) {
    const auto before = std::next(list.begin(), index - 1);
    list.insert_after(before, -1);
    list.erase_after(before);
  }
}

void BM_List_InsertAtOne(benchmark::State& state) { ListInsertAndUndo(state, 1); }

void BM_ForwardList_InsertAtOne(benchmark::State& state) { ForwardListInsertAndUndo(state, 1); }

void BM_List_InsertMiddle(benchmark::State& state) {
  ListInsertAndUndo(state, state.range(0) / 2);
  SetNodesWalked(state, state.range(0) / 2);
}

void BM_ForwardList_InsertMiddle(benchmark::State& state) {
  ForwardListInsertAndUndo(state, state.range(0) / 2);
  SetNodesWalked(state, state.range(0) / 2);
}

// Add walks to the end on every call, so a chain built by Add costs time
// quadratic in its length: items per second fall as the chain grows. The head
// is on the heap here, so that both sides allocate `size` nodes: with one node
// fewer the allocator hands out addresses in another order, and the pair then
// measured the layout rather than Add.
void BM_List_Add(benchmark::State& state) {
  const std::int64_t size = state.range(0);
  for (auto _ : state) {
    const auto head = std::make_unique<IntNode>(IntNode{0});
    const linked::ChainOwner owner(*head);
    for (std::int64_t i = 1; i < size; ++i) {
      head->Add(i);
    }
    benchmark::DoNotOptimize(head.get());
  }
  SetNodesWalked(state, size - 1);  // items here are calls to Add
}

void BM_ForwardList_Add(benchmark::State& state) {
  const std::int64_t size = state.range(0);
  for (auto _ : state) {
    ForwardList list{0};
    for (std::int64_t i = 1; i < size; ++i) {
      list.insert_after(LastOf(list), i);
    }
    benchmark::DoNotOptimize(&list);
  }
  SetNodesWalked(state, size - 1);
}

// Points standard output at /dev/null while it lives.
class StdoutToDevNull {
 public:
  StdoutToDevNull() : saved_(dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  StdoutToDevNull(const StdoutToDevNull&) = delete;
  StdoutToDevNull& operator=(const StdoutToDevNull&) = delete;
  ~StdoutToDevNull() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

// The forward_list counterpart of the dump: the same text, the link shown as
// the next element's address, each line handed to the list's own line writer
// so that the pair compares walking and formatting alone.
void DumpForwardList(const ForwardList& list) {
  // "{", up to 20 characters of value, " 0x", up to 16 hex digits, "}\n".
  char line[64];
  for (auto it = list.begin(); it != list.end(); ++it) {
    const auto next = std::next(it);
    char* end = line;
    *end++ = '{';
    end = std::to_chars(end, end + 20, *it).ptr;
    *end++ = ' ';
    if (next == list.end()) {
      for (const char c : {'<', 'n', 'i', 'l', '>'}) {
        *end++ = c;
      }
    } else {
      *end++ = '0';
      *end++ = 'x';
      end = std::to_chars(end, end + 16, reinterpret_cast<std::uintptr_t>(&*next), 16).ptr;
    }
    *end++ = '}';
    *end++ = '\n';
    linked::WriteLine({line, static_cast<std::size_t>(end - line)});
  }
}

void BM_List_Dump(benchmark::State& state) {
  Chain& chain = SharedTwins(state.range(0)).chain;
  const StdoutToDevNull quiet;
  for (auto _ : state) {
    chain.head().GoToEndWithOutput();
  }
  SetNodesWalked(state, state.range(0));
}

void BM_ForwardList_Dump(benchmark::State& state) {
  const ForwardList& list = SharedTwins(state.range(0)).list;
  const StdoutToDevNull quiet;
  for (auto _ : state) {
    DumpForwardList(list);
  }
  SetNodesWalked(state, state.range(0));
}

// Reports the fastest of the repetitions beside their mean and median: on a
// shared machine noise only ever adds time, so the fastest run is the
// steadiest estimate of what an operation costs.
double Fastest(const std::vector<double>& runs) {
  return *std::min_element(runs.begin(), runs.end());
}

// Every chain length from a thousand to a million nodes.
void AcrossSizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->RangeMultiplier(10)->Range(1'000, 1'000'000)->ComputeStatistics("min", Fastest);
}

// Add is quadratic by design: up to ten thousand nodes.
void UpToTenThousand(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(1'000)->Arg(3'000)->Arg(10'000)->ComputeStatistics("min", Fastest);
}

}  // namespace

BENCHMARK(BM_List_Build)->Apply(AcrossSizes);
BENCHMARK(BM_ForwardList_Build)->Apply(AcrossSizes);
BENCHMARK(BM_List_GoToEnd)->Apply(AcrossSizes);
BENCHMARK(BM_ForwardList_GoToEnd)->Apply(AcrossSizes);
BENCHMARK(BM_List_IndexAbsent)->Apply(AcrossSizes);
BENCHMARK(BM_ForwardList_IndexAbsent)->Apply(AcrossSizes);
BENCHMARK(BM_List_GoToPositionMiddle)->Apply(AcrossSizes);
BENCHMARK(BM_ForwardList_GoToPositionMiddle)->Apply(AcrossSizes);
BENCHMARK(BM_List_InsertAtOne)->Apply(AcrossSizes);
BENCHMARK(BM_ForwardList_InsertAtOne)->Apply(AcrossSizes);
BENCHMARK(BM_List_InsertMiddle)->Apply(AcrossSizes);
BENCHMARK(BM_ForwardList_InsertMiddle)->Apply(AcrossSizes);
BENCHMARK(BM_List_Add)->Apply(UpToTenThousand);
BENCHMARK(BM_ForwardList_Add)->Apply(UpToTenThousand);
BENCHMARK(BM_List_Dump)->Apply(AcrossSizes);
BENCHMARK(BM_ForwardList_Dump)->Apply(AcrossSizes);

BENCHMARK_MAIN();
