// SPDX-License-Identifier: MIT
// A libFuzzer target for the comparison of tests/model/chain_model.hpp: the first
// byte picks an element type and allocator, as the rows of
// chain_model_test.cpp do, and the rest choose the steps. A step where a
// Chain and std::forward_list part ways prints the steps that led there and
// aborts. Built by the fuzz preset (docs/toolchains.md); with
// LINKED_FUZZ_REPLAY it has a main of its own instead, which runs the inputs
// named on its command line, or without any a few hundred from a fixed seed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "chain_model.hpp"

namespace {

using chain_model::CopiedOn;
using chain_model::Int;
using chain_model::Kept;
using chain_model::MovedOn;
using std::string;

// Long inputs are cut short, so that each run stays quick.
template <class T, class Alloc>
std::string RunSteps(chain_model::Source& source, bool failAllocations) {
  return chain_model::RunSteps<T, Alloc>(source, 2000, failAllocations, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  chain_model::ByteSource source(data + 1, size - 1);
  std::string failure;
  switch (data[0] % 5) {
    case 0:
      failure = RunSteps<Int, std::allocator<Int>>(source, false);
      break;
    case 1:
      failure = RunSteps<string, std::allocator<string>>(source, false);
      break;
    case 2:
      failure = RunSteps<Int, Kept<Int>>(source, (data[0] & 0x80) != 0);
      break;
    case 3:
      failure = RunSteps<string, CopiedOn<string>>(source, (data[0] & 0x80) != 0);
      break;
    default:
      failure = RunSteps<Int, MovedOn<Int>>(source, (data[0] & 0x80) != 0);
      break;
  }
  if (!failure.empty()) {
    std::fputs(failure.c_str(), stderr);
    std::abort();
  }
  return 0;
}

#if LINKED_FUZZ_REPLAY
int main(int argc, char** argv) {
  std::vector<std::vector<std::uint8_t>> inputs;
  for (int i = 1; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    inputs.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  if (inputs.empty()) {
    std::mt19937 engine(20261215);
    for (int input = 0; input < 300; ++input) {
      std::vector<std::uint8_t>& bytes = inputs.emplace_back(64 + engine() % 4000);
      for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(engine());
      }
    }
  }
  for (const std::vector<std::uint8_t>& bytes : inputs) {
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::printf("%zu inputs, each Chain step as forward_list's\n", inputs.size());
}
#endif
