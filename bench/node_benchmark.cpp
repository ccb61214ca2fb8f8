// SPDX-License-Identifier: MIT
// Each operation of the list beside its std::forward_list counterpart, on
// chains of the same values built in the same allocation order, so that the
// two walk the same memory layout; and building and freeing chains with nodes
// from the heap, a bump arena and a monotonic buffer resource, beside a
// std::forward_list and a std::pmr::forward_list on the same memory. Compare
// pairs from one run: bench/ratios.py prints their ratios.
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
#include <memory_resource>
#include <new>
#include <optional>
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

// The chain lengths every benchmark but Add's runs on.
constexpr std::int64_t kSizes[] = {1'000, 10'000, 100'000, 1'000'000};

// The twins of one size that every read-only benchmark of that size walks, so
// that the two sides of a comparison see the very same memory layout. main
// builds them all before the first benchmark runs: built on first use, their
// layout would depend on what the benchmarks run before had left in the heap.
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

// Memory handed out front to back and never given back piecemeal, the
// cheapest allocator there is, as a real-time loop or a program without a
// heap would use. Reset makes all of it free again at once. Its memory is
// zeroed up front, so that no timed build pays for first touching a page.
class BumpArena {
 public:
  explicit BumpArena(std::size_t bytes)
      : memory_(std::make_unique<std::byte[]>(bytes)), size_(bytes) {}

  void* Allocate(std::size_t bytes, std::size_t alignment) {
    const std::size_t start = (used_ + alignment - 1) / alignment * alignment;
    if (start + bytes > size_) {
      throw std::bad_alloc();
    }
    used_ = start + bytes;
    return memory_.get() + start;
  }
  void Reset() { used_ = 0; }
  std::size_t used() const { return used_; }

 private:
  std::unique_ptr<std::byte[]> memory_;
  std::size_t size_;
  std::size_t used_ = 0;
};

// A handle to a BumpArena that meets the Allocator requirements.
template <class T>
class ArenaAllocator {
 public:
  using value_type = T;

  explicit ArenaAllocator(BumpArena& arena) noexcept : arena_(&arena) {}
  template <class U>
  // Implicit, as rebinding needs.
  ArenaAllocator(const ArenaAllocator<U>& other) noexcept : arena_(other.arena_) {}

  T* allocate(std::size_t n) {
    return static_cast<T*>(arena_->Allocate(n * sizeof(T), alignof(T)));
  }
  void deallocate(T* /*storage*/, std::size_t /*n*/) noexcept {}

  friend bool operator==(const ArenaAllocator&, const ArenaAllocator&) = default;

 private:
  template <class U>
  friend class ArenaAllocator;
  BumpArena* arena_;
};

// Room for `size` nodes of either side, with space to spare.
std::size_t RoomFor(std::int64_t size) {
  return static_cast<std::size_t>(size) * 2 * sizeof(IntNode) + 64;
}

// Where the nodes of a build come from, for both sides: Append adds a node
// behind the list's last node, OwnerOf frees a chain, NewList makes an empty
// std::forward_list, Renew makes the memory of the last build free again and
// BytesInUse says how much is taken.
//
// The default heap: the plain Add and ChainOwner, a std::forward_list with
// std::allocator.
class FromHeap {
 public:
  explicit FromHeap(std::int64_t /*size*/) {}
  static void Append(IntNode& last, std::int64_t value) { last.Add(value); }
  static linked::ChainOwner<std::int64_t> OwnerOf(IntNode& head) {
    return linked::ChainOwner(head);
  }
  static ForwardList NewList() { return {}; }
  static void Renew() {}
  static std::size_t BytesInUse() { return HeapBytesInUse(); }
};

// A BumpArena, for the list and a std::forward_list alike.
class FromArena {
 public:
  explicit FromArena(std::int64_t size) : arena_(RoomFor(size)) {}
  void Append(IntNode& last, std::int64_t value) const { last.Add(value, alloc_); }
  auto OwnerOf(IntNode& head) const { return linked::ChainOwner(head, alloc_); }
  auto NewList() const {
    return std::forward_list<std::int64_t, ArenaAllocator<std::int64_t>>(alloc_);
  }
  void Renew() { arena_.Reset(); }
  std::size_t BytesInUse() const { return arena_.used(); }

 private:
  BumpArena arena_;
  ArenaAllocator<std::int64_t> alloc_{arena_};
};

// A std::pmr::monotonic_buffer_resource on a buffer that holds every node, for
// the list and a std::pmr::forward_list alike. Without an upstream it would
// rather throw than take a node from the heap.
class FromMonotonicBuffer {
 public:
  explicit FromMonotonicBuffer(std::int64_t size)
      : bytes_(RoomFor(size)), buffer_(std::make_unique<std::byte[]>(bytes_)) {
    Renew();
  }
  void Append(IntNode& last, std::int64_t value) { last.Add(value, Alloc()); }
  auto OwnerOf(IntNode& head) { return linked::ChainOwner(head, Alloc()); }
  auto NewList() { return std::pmr::forward_list<std::int64_t>(Alloc()); }
  void Renew() { resource_.emplace(buffer_.get(), bytes_, std::pmr::null_memory_resource()); }
  // What the resource hands out next marks how much of the buffer is taken.
  std::size_t BytesInUse() {
    return static_cast<std::size_t>(static_cast<std::byte*>(resource_->allocate(1, 1)) -
                                    buffer_.get());
  }

 private:
  std::pmr::polymorphic_allocator<> Alloc() { return &*resource_; }

  std::size_t bytes_;
  std::unique_ptr<std::byte[]> buffer_;
  std::optional<std::pmr::monotonic_buffer_resource> resource_;
};

// A chain of `size` nodes, its head here and the rest from `source`, built
// at the tail so that it takes linear time, and freed by its owner.
template <class Source>
class SourcedChain {
 public:
  SourcedChain(Source& source, std::int64_t size) : owner_(source.OwnerOf(head_)) {
    IntNode* last = &head_;
    for (std::int64_t i = 1; i < size; ++i) {
      source.Append(*last, i);
      last = last->next;
    }
  }

 private:
  IntNode head_{0};
  decltype(std::declval<Source&>().OwnerOf(std::declval<IntNode&>())) owner_;
};

// Times building what `build(source, size)` returns, or with `timeFree` the
// end of its life, which frees it; the other half runs untimed. Each
// iteration starts on memory renewed by the source. One more build, untimed,
// reports the bytes each of its `nodes` nodes takes.
template <class Source, class Build>
void BuildOrFree(benchmark::State& state, bool timeFree, std::int64_t nodes, Build build) {
  const std::int64_t size = state.range(0);
  Source source(size);
  for (auto _ : state) {
    if (timeFree) {
      state.PauseTiming();
    }
    {
      const auto built = build(source, size);
      benchmark::DoNotOptimize(&built);
      if (timeFree) {
        state.ResumeTiming();
      } else {
        state.PauseTiming();
      }
    }
    if (timeFree) {
      state.PauseTiming();
    }
    source.Renew();
    state.ResumeTiming();
  }
  const std::size_t before = source.BytesInUse();
  const auto built = build(source, size);
  state.counters["bytes_per_node"] =
      static_cast<double>(source.BytesInUse() - before) / static_cast<double>(nodes);
}

// The list allocates one node fewer: its head is the caller's.
template <class Source>
void ListBuildOrFree(benchmark::State& state, bool timeFree) {
  BuildOrFree<Source>(state, timeFree, state.range(0) - 1, [](Source& source, std::int64_t size) {
    return SourcedChain<Source>(source, size);
  });
}

template <class Source>
void ForwardListBuildOrFree(benchmark::State& state, bool timeFree) {
  BuildOrFree<Source>(state, timeFree, state.range(0), [](Source& source, std::int64_t size) {
    auto list = source.NewList();
    auto tail = list.before_begin();
    for (std::int64_t i = 0; i < size; ++i) {
      tail = list.insert_after(tail, i);
    }
    return list;
  });
}

void BM_List_BuildHeap(benchmark::State& state) { ListBuildOrFree<FromHeap>(state, false); }
void BM_ForwardList_BuildHeap(benchmark::State& state) {
  ForwardListBuildOrFree<FromHeap>(state, false);
}
void BM_List_FreeHeap(benchmark::State& state) { ListBuildOrFree<FromHeap>(state, true); }
void BM_ForwardList_FreeHeap(benchmark::State& state) {
  ForwardListBuildOrFree<FromHeap>(state, true);
}
void BM_List_BuildArena(benchmark::State& state) { ListBuildOrFree<FromArena>(state, false); }
void BM_ForwardList_BuildArena(benchmark::State& state) {
  ForwardListBuildOrFree<FromArena>(state, false);
}
void BM_List_FreeArena(benchmark::State& state) { ListBuildOrFree<FromArena>(state, true); }
void BM_ForwardList_FreeArena(benchmark::State& state) {
  ForwardListBuildOrFree<FromArena>(state, true);
}
void BM_List_BuildPmr(benchmark::State& state) {
  ListBuildOrFree<FromMonotonicBuffer>(state, false);
}
void BM_ForwardList_BuildPmr(benchmark::State& state) {
  ForwardListBuildOrFree<FromMonotonicBuffer>(state, false);
}
void BM_List_FreePmr(benchmark::State& state) { ListBuildOrFree<FromMonotonicBuffer>(state, true); }
void BM_ForwardList_FreePmr(benchmark::State& state) {
  ForwardListBuildOrFree<FromMonotonicBuffer>(state, true);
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
  for (const std::int64_t size : kSizes) {
    benchmark->Arg(size);
  }
  benchmark->ComputeStatistics("min", Fastest);
}

// Chains long enough that building them is mostly the allocator's work.
void LongChains(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(100'000)->Arg(1'000'000)->ComputeStatistics("min", Fastest);
}

// The same for freeing, with a fixed count of iterations: freeing from an
// arena takes next to no time, so the untimed build before each one would
// otherwise repeat for minutes.
void LongChainsFreed(benchmark::internal::Benchmark* benchmark) {
  LongChains(benchmark);
  benchmark->Iterations(40);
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
BENCHMARK(BM_List_BuildHeap)->Apply(LongChains);
BENCHMARK(BM_ForwardList_BuildHeap)->Apply(LongChains);
BENCHMARK(BM_List_FreeHeap)->Apply(LongChainsFreed);
BENCHMARK(BM_ForwardList_FreeHeap)->Apply(LongChainsFreed);
BENCHMARK(BM_List_BuildArena)->Apply(LongChains);
BENCHMARK(BM_ForwardList_BuildArena)->Apply(LongChains);
BENCHMARK(BM_List_FreeArena)->Apply(LongChainsFreed);
BENCHMARK(BM_ForwardList_FreeArena)->Apply(LongChainsFreed);
BENCHMARK(BM_List_BuildPmr)->Apply(LongChains);
BENCHMARK(BM_ForwardList_BuildPmr)->Apply(LongChains);
BENCHMARK(BM_List_FreePmr)->Apply(LongChainsFreed);
BENCHMARK(BM_ForwardList_FreePmr)->Apply(LongChainsFreed);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  for (const std::int64_t size : kSizes) {
    SharedTwins(size);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
