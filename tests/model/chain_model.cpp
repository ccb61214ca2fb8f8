// SPDX-License-Identifier: MIT
// The runs of tests/model/chain_model.hpp that chain_model_test.cpp and
// chain_fuzz.cpp take, compiled here once for both.
#include "chain_model.hpp"

#include <memory>
#include <string>

namespace chain_model {

template std::string RunSteps<Int, std::allocator<Int>>(Source&, int, bool, bool);
template std::string RunSteps<std::string, std::allocator<std::string>>(Source&, int, bool, bool);
template std::string RunSteps<Int, Kept<Int>>(Source&, int, bool, bool);
template std::string RunSteps<std::string, CopiedOn<std::string>>(Source&, int, bool, bool);
template std::string RunSteps<Int, MovedOn<Int>>(Source&, int, bool, bool);

}  // namespace chain_model
