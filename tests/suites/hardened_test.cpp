// SPDX-License-Identifier: MIT
// Each precondition the Chain checks (list/detail/checks.hpp), broken in a
// process of its own by tests/programs/broken_precondition.cpp: the process
// ends by std::abort with the one line that names the member and what it
// needs on stderr, and nothing on stdout. Run in each build of that program
// the checks have: LINKED_HARDENED, LINKED_DEBUG (which walks as well) and,
// with libstdc++, _GLIBCXX_ASSERTIONS.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "process.hpp"

namespace {

using linked_test::Result;
using linked_test::RunProcess;
using linked_test::Stdout;

struct Broken {
  const char* name;  // the case of broken_precondition
  const char* line;  // what it writes to stderr, but the line feed
  bool walks;        // checked under LINKED_DEBUG only
};

const Broken kBroken[] = {
    {"front", "linked::Chain::front(): the chain is empty", false},
    {"pop_front", "linked::Chain::pop_front(): the chain is empty", false},
    {"erase_after_end", "linked::Chain::erase_after(pos): pos is end()", false},
    {"erase_after_last", "linked::Chain::erase_after(pos): pos is the last element", false},
    {"erase_range_from_end", "linked::Chain::erase_after(pos, last): pos is end()", false},
    {"dereference_end", "linked::Chain::iterator::operator*(): the iterator is end()", false},
    {"increment_end", "linked::Chain::iterator::operator++(): the iterator is end()", false},
    {"insert_after_end", "linked::Chain::insert_after(pos, value): pos is end()", false},
    {"emplace_after_end", "linked::Chain::emplace_after(pos, args...): pos is end()", false},
    {"splice_into_itself", "linked::Chain::splice_after(pos, other): other is this chain", false},
    {"splice_at_end", "linked::Chain::splice_after(pos, other): pos is end()", false},
    {"splice_after_last", "linked::Chain::splice_after(pos, other, i): i is the last element",
     false},
    {"splice_unequal", "linked::Chain::splice_after(pos, other): the allocators compare unequal",
     false},
    {"merge_unequal", "linked::Chain::merge(other): the allocators compare unequal", false},
    {"swap_unequal", "linked::Chain::swap(other): the allocators compare unequal", false},
    {"splice_range_holds_pos",
     "linked::Chain::splice_after(pos, other, first, last): pos is in (first, last)", true},
    {"splice_from_another_chain", "linked::Chain::splice_after(pos, other, i): i is not in other",
     true},
    {"erase_range_backwards", "linked::Chain::erase_after(pos, last): last does not follow pos",
     true},
    {"merge_unsorted", "linked::Chain::merge(other): the chains are not sorted", true},
};

struct Build {
  const char* path;
  bool walks;
};

// The builds of broken_precondition; a path is empty where the build has
// none of that kind.
const Build kBuilds[] = {
    {HARDENED_PATH, false},
    {DEBUG_PATH, true},
    {ASSERTIONS_PATH, false},
};

class HardenedTest : public testing::TestWithParam<Broken> {};

// What a program wrote to stderr, but the line that qemu-user adds of its
// own when the program it runs aborts.
std::string WithoutEmulatorsLine(std::string err) {
  constexpr std::string_view kQemu = "qemu: uncaught target signal";
  if (const auto at = err.find(kQemu);
      at != std::string::npos && (at == 0 || err[at - 1] == '\n')) {
    const auto end = err.find('\n', at);
    err.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
  }
  return err;
}

TEST_P(HardenedTest, AbortsWithTheOneLineThatNamesIt) {
  const Broken& broken = GetParam();
  int runs = 0;
  for (const Build& build : kBuilds) {
    if (std::string_view(build.path).empty() || (broken.walks && !build.walks)) {
      continue;
    }
    SCOPED_TRACE(build.path);
    const Result result = RunProcess({build.path, broken.name}, Stdout::kPipe);
    EXPECT_EQ(result.ending, "signal 6") << "not ended by std::abort";
    EXPECT_EQ(WithoutEmulatorsLine(result.err), std::string(broken.line) + "\n");
    EXPECT_EQ(result.out, "") << "wrote to stdout";
    ++runs;
  }
  EXPECT_GT(runs, 0);
}

INSTANTIATE_TEST_SUITE_P(Chain, HardenedTest, testing::ValuesIn(kBroken),
                         [](const testing::TestParamInfo<Broken>& param) {
                           return std::string(param.param.name);
                         });

// A case the program does not know ends it with status 2: so that a
// program that ignored its argument could not pass as one that aborted.
TEST(HardenedProgramTest, KnowsItsCases) {
  EXPECT_EQ(RunProcess({HARDENED_PATH, "no such case"}, Stdout::kPipe).ending, "exit status 2");
}

}  // namespace
