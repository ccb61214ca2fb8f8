// SPDX-License-Identifier: MIT
// linked::Chain against std::forward_list: a few thousand random steps from a
// fixed seed, for each element type and allocator in the table, each step
// compared with forward_list's (tests/chain_model.hpp says what is checked).
#include "chain_model.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>

#include "counting_allocator.hpp"

namespace {

struct Config {
  const char* name;
  std::string (*run)(std::uint32_t seed, int steps);
};

// Runs `steps` steps from `seed`; returns the first failure, or nothing.
template <class T, class Alloc, bool kFailAllocations = false, bool kFailComparisons = false>
std::string RunSteps(std::uint32_t seed, int steps) {
  chain_model::SeededSource source(seed);
  chain_model::Run<T, Alloc> run(source, kFailAllocations, kFailComparisons);
  for (int step = 0; step < steps; ++step) {
    if (std::string failure = run.Step(); !failure.empty()) {
      return failure;
    }
  }
  return {};
}

using Int = std::int64_t;
using std::string;
// Unequal allocators (chain 1's) that are never handed on.
template <class T>
using Kept = CountingAllocator<T>;
// Handed on by copy assignment and swap, not by move assignment; and the
// other way round.
template <class T>
using CopiedOn = CountingAllocator<T, std::true_type, std::false_type, std::true_type>;
template <class T>
using MovedOn = CountingAllocator<T, std::false_type, std::true_type, std::false_type>;

constexpr bool kThrows = __cpp_exceptions != 0;

const Config kConfigs[] = {
    {"Int", RunSteps<Int, std::allocator<Int>, false, kThrows>},
    {"String", RunSteps<string, std::allocator<string>, false, kThrows>},
    {"IntUnequalAllocatorsKept", RunSteps<Int, Kept<Int>>},
    {"IntFailingAllocations", RunSteps<Int, Kept<Int>, kThrows, kThrows>},
    {"StringAllocatorsCopiedOn", RunSteps<string, CopiedOn<string>>},
    {"StringFailingAllocationsCopiedOn", RunSteps<string, CopiedOn<string>, kThrows, kThrows>},
    {"IntAllocatorsMovedOn", RunSteps<Int, MovedOn<Int>>},
    {"IntFailingAllocationsMovedOn", RunSteps<Int, MovedOn<Int>, kThrows>},
};

void PrintTo(const Config& config, std::ostream* out) { *out << config.name; }

class ChainModelTest : public testing::TestWithParam<Config> {};

TEST_P(ChainModelTest, DoesWhatForwardListDoesStepByStep) {
  const std::string failure = GetParam().run(20261215, 4000);
  EXPECT_TRUE(failure.empty()) << failure;
}

INSTANTIATE_TEST_SUITE_P(Table, ChainModelTest, testing::ValuesIn(kConfigs),
                         [](const testing::TestParamInfo<Config>& config) {
                           return config.param.name;
                         });

}  // namespace
