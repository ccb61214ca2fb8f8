// SPDX-License-Identifier: MIT
// linked::Chain against std::forward_list: a few thousand random steps from a
// fixed seed, for each element type and allocator in the table, each step
// compared with forward_list's (tests/model/chain_model.hpp says what is checked).
#include "chain_model.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace {

struct Config {
  const char* name;
  std::string (*run)(std::uint32_t seed, int steps);
};

using chain_model::CopiedOn;
using chain_model::Int;
using chain_model::Kept;
using chain_model::MovedOn;
using std::string;

// Runs `steps` steps from `seed`; returns the first failure, or nothing.
template <class T, class Alloc, bool kFailAllocations = false, bool kFailComparisons = false>
std::string RunSteps(std::uint32_t seed, int steps) {
  chain_model::SeededSource source(seed);
  return chain_model::RunSteps<T, Alloc>(source, steps, kFailAllocations, kFailComparisons);
}

// Rows that throw from allocations and comparisons, where exceptions exist.
#if __cpp_exceptions
constexpr bool kThrows = true;
#else
constexpr bool kThrows = false;
#endif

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
