// SPDX-License-Identifier: MIT
// linked::Chain beside its peers (bench/peers.hpp): std::forward_list, and
// where Boost is found its container::slist and an intrusive::slist that
// keeps its last node and size. Each operation of bench/chain_benchmark.hpp
// on each, with the same values built in the same order, of std::int64_t and
// of 40-character std::strings, at 1,000, 100,000 and 1,000,000 elements.
// bench/ratios.py pairs each BM_Chain_ benchmark with its BM_ForwardList_,
// BM_BoostSlist_ and BM_IntrusiveSlist_ twins.
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/chain_benchmark.hpp"
#include "bench/peers.hpp"
#include "list/node.hpp"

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
  bench::RegisterPeer<linked::Chain<std::int64_t>>("Chain", "Int");
  bench::RegisterPeer<linked::Chain<std::string>>("Chain", "String");
  bench::RegisterForwardList();
  bench::RegisterBoostPeers();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
