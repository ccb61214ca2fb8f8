// SPDX-License-Identifier: MIT
// Boost's slists' benchmarks, apart from the Chain's (bench/chain_benchmark.hpp),
// where Boost is found.
#include <cstdint>
#include <string>

#include "bench/chain_benchmark.hpp"
#include "bench/peers.hpp"

void bench::RegisterBoostPeers() {
#if LINKED_BENCH_BOOST
  RegisterPeer<BoostSlist<std::int64_t>>("BoostSlist", "Int");
  RegisterPeer<BoostSlist<std::string>>("BoostSlist", "String");
  RegisterPeer<IntrusiveSlist<std::int64_t>>("IntrusiveSlist", "Int");
  RegisterPeer<IntrusiveSlist<std::string>>("IntrusiveSlist", "String");
#endif
}
