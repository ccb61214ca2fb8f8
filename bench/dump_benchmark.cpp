// SPDX-License-Identifier: MIT
// A million-node dump three ways into the same target, side by side in one
// run: GoToEndWithOutput(std::ofstream&), a printf loop writing the same lines
// to a FILE*, and the stdout dump with that target as standard output (one
// write call per line). Prints each one's time over the printf loop's.
//
//   build/release/bench/dump_benchmark --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "list/node.hpp"

namespace {

using IntNode = linked::Node<std::int64_t>;
constexpr std::int64_t kNodes = 1'000'000;

// Where the lines go: /dev/null measures composing and handing them over
// alone; a file adds what the kernel does with them.
const std::vector<std::string>& Targets() {
  static const std::vector<std::string> targets = {
      "/dev/null", (std::filesystem::temp_directory_path() / "linked_dump_benchmark.txt").string()};
  return targets;
}

// A chain of kNodes values of 1 to 19 digits, both signs, built by linking
// each node behind the last so that building stays linear.
IntNode& MillionNodes() {
  static IntNode head{0};
  static const linked::ChainOwner owner(head);
  if (head.next == nullptr) {
    IntNode* tail = &head;
    std::int64_t val = 1;
    for (std::int64_t i = 1; i < kNodes; ++i) {
      val = val > INT64_MAX / 31 ? (i % 2 == 0 ? 7 : -7) : val * 31;
      tail->next = new IntNode{i % 3 == 0 ? -val : val, nullptr};
      tail = tail->next;
    }
  }
  return head;
}

void BM_OfstreamDump(benchmark::State& state) {
  const IntNode& head = MillionNodes();
  const std::string& target = Targets()[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) {
    std::ofstream out(target);
    head.GoToEndWithOutput(out);
    out.close();
    if (out.fail()) {
      state.SkipWithError("the stream failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
}

// The same lines through stdio's formatting.
void BM_PrintfLoop(benchmark::State& state) {
  const IntNode& head = MillionNodes();
  const std::string& target = Targets()[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) {
    std::FILE* out = std::fopen(target.c_str(), "w");
    for (const IntNode* node = &head; node != nullptr; node = node->next) {
      if (node->next != nullptr) {
        std::fprintf(out, "{%" PRId64 " 0x%" PRIxPTR "}\n", node->val,
                     reinterpret_cast<std::uintptr_t>(node->next));
      } else {
        std::fprintf(out, "{%" PRId64 " <nil>}\n", node->val);
      }
    }
    if (std::fclose(out) != 0) {
      state.SkipWithError("fclose failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
}

// The stdout dump, standard output pointed at the target meanwhile.
void BM_StdoutDump(benchmark::State& state) {
  const IntNode& head = MillionNodes();
  const std::string& target = Targets()[static_cast<std::size_t>(state.range(0))];
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  for (auto _ : state) {
    const int file = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, STDOUT_FILENO);
    close(file);
    head.GoToEndWithOutput();
  }
  dup2(saved, STDOUT_FILENO);
  close(saved);
  state.SetItemsProcessed(state.iterations() * kNodes);
}

double Fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

void Configure(benchmark::internal::Benchmark* benchmark) {
  benchmark->DenseRange(0, static_cast<int>(Targets().size()) - 1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->ComputeStatistics("min", Fastest);
}

BENCHMARK(BM_OfstreamDump)->Apply(Configure);
BENCHMARK(BM_PrintfLoop)->Apply(Configure);
BENCHMARK(BM_StdoutDump)->Apply(Configure);

// Reports as usual, and keeps each run's time for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}  // no colours: made to be read and pasted

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // With repetitions, the fastest and the median; without, the one run.
      const std::string kind = run.run_type == Run::RT_Aggregate ? run.aggregate_name : "run";
      if (run.error_occurred || (kind != "min" && kind != "median" && kind != "run")) {
        continue;
      }
      times_[{run.run_name.function_name, run.run_name.args, kind}] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    std::printf("\ntime over the printf loop's, %" PRId64 " nodes\n", kNodes);
    std::printf("%-22s %-8s %-42s %8s\n", "dump", "kind", "target", "ratio");
    for (const auto& [key, time] : times_) {
      const auto& [function, args, kind] = key;
      const auto baseline = times_.find({"BM_PrintfLoop", args, kind});
      if (function == "BM_PrintfLoop" || baseline == times_.end()) {
        continue;
      }
      const std::string& target = Targets()[std::stoul(args)];
      std::printf("%-22s %-8s %-42s %8.2f\n", function.c_str(), kind.c_str(), target.c_str(),
                  time / baseline->second);
    }
  }

 private:
  std::map<std::tuple<std::string, std::string, std::string>, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  std::filesystem::remove(Targets()[1]);
}
