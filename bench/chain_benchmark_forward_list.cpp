// SPDX-License-Identifier: MIT
// std::forward_list's benchmarks, apart from the Chain's (bench/chain_benchmark.hpp).
#include <cstdint>
#include <forward_list>
#include <string>

#include "bench/chain_benchmark.hpp"

void bench::RegisterForwardList() {
  RegisterPeer<std::forward_list<std::int64_t>>("ForwardList", "Int");
  RegisterPeer<std::forward_list<std::string>>("ForwardList", "String");
}
