// SPDX-License-Identifier: MIT
// Runs the built demo as a separate process and checks its whole transcript,
// how it reaches standard output, and that failed writes leave it unharmed.
// Runs the example, long_line and long_dump too, to see how their lines are
// written. The processes are started by tests/support/process.hpp, the one part that
// differs between POSIX and Windows; every test here runs on both, or skips
// itself where its stdout or mode cannot be had and says why.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "long_dump.hpp"
#include "process.hpp"

namespace {

using linked_test::NameOf;
using linked_test::Result;
using linked_test::RunProcess;
using linked_test::Stdout;
using linked_test::Unavailable;
using linked_test::WritesUnseen;

// How a program's own stdio text ends its lines: C's text mode on Windows
// writes "\r\n" for "\n". The list's lines end in "\n" everywhere.
#ifdef _WIN32
constexpr std::string_view kStdioNewline = "\r\n";
#else
constexpr std::string_view kStdioNewline = "\n";
#endif

Result RunDemo(Stdout kind = Stdout::kPipe, const std::vector<std::string>& extra_args = {}) {
  std::vector<std::string> argv{DEMO_PATH};
  argv.insert(argv.end(), extra_args.begin(), extra_args.end());
  return RunProcess(argv, kind);
}

void ExpectCleanExit(const Result& result) {
  EXPECT_EQ(result.ending, "exit status 0");
  EXPECT_EQ(result.err, "");
}

// Runs `argv` and returns the bytes of each write call it made to standard
// output, in order.
std::vector<std::string> WriteCalls(const std::vector<std::string>& argv, Stdout kind) {
  const Result result = RunProcess(argv, kind, {.count_writes = true});
  ExpectCleanExit(result);
  return result.writes;
}

// Names a test of each kind of stdout after it: "a pipe" gives APipe.
std::string TestNameOf(const testing::TestParamInfo<Stdout>& info) {
  std::string name;
  bool word_start = true;
  for (const char c : std::string_view(NameOf(info.param))) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      word_start = true;
    } else {
      name += word_start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      word_start = false;
    }
  }
  return name;
}

std::vector<std::string> LinesOf(const std::string& text) {
  EXPECT_TRUE(text.empty() || text.back() == '\n') << "the last line is unterminated";
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// `text` with every address ("0x" and lowercase hex digits) shown as "0x?",
// since addresses differ from run to run.
std::string MaskedAddresses(std::string_view text) {
  std::string masked;
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, 2) == "0x") {
      masked += "0x?";
      for (i += 2; i < text.size() && IsHexDigit(text[i]); ++i) {
      }
    } else {
      masked += text[i++];
    }
  }
  return masked;
}

struct NodeLine {
  std::int64_t val;
  std::string link;  // "<nil>" or the address
};

// Reads "{value link}": a value in plain decimal and a link that is "<nil>"
// or "0x" and lowercase hex without leading zeros. Anything else is nothing.
std::optional<NodeLine> ParseNodeLine(std::string_view line) {
  const std::size_t space = line.find(' ');
  if (line.size() < 2 || line.front() != '{' || line.back() != '}' ||
      space == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view value = line.substr(1, space - 1);
  const std::string_view link = line.substr(space + 1, line.size() - space - 2);
  NodeLine node{0, std::string(link)};
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), node.val);
  const bool plain_value = error == std::errc() && end == value.data() + value.size() &&
                           value == std::to_string(node.val);
  const bool plain_link =
      link == "<nil>" || (link.size() > 2 && link.substr(0, 2) == "0x" && link[2] != '0' &&
                          link.find_first_not_of("0123456789abcdef", 2) == std::string_view::npos);
  if (!plain_value || !plain_link) {
    return std::nullopt;
  }
  return node;
}

// The chain after each change the script makes, from the head.
const std::vector<std::vector<std::int64_t>> kChains = {
    {12, 4},
    {12, 4, 7},
    {12, 4, 7, 22},
    {12, 4, 7, 22, 65},
    {12, 4, 7, 22, 65, 2},
    {12, 4, 7, 22, 65, 2, 3},
    {12, 4, 7, 22, 65, 2, 3, 1},
    {12, 4, 7, 22, 10, 65, 2, 3, 1},
    {12, 4, 7, 22, 10, 11, 65, 2, 3, 1},
};

// The demo's whole transcript, read as bytes from a pipe and from a file:
// no stdio text mode may add a carriage return, whatever stdout is.
class TranscriptTest : public testing::TestWithParam<Stdout> {};

TEST_P(TranscriptTest, PrintsEveryChainAndThePositionOfEleven) {
  const Result result = RunDemo(GetParam());
  ExpectCleanExit(result);
  EXPECT_EQ(result.out.find('\r'), std::string::npos) << "a carriage return in the transcript";
  const std::vector<std::string> lines = LinesOf(result.out);
  ASSERT_EQ(lines.size(), 64U);

  std::vector<std::size_t> empty_lines;  // counted from 1
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) {
      empty_lines.push_back(i + 1);
    }
  }
  EXPECT_EQ(empty_lines, (std::vector<std::size_t>{3, 7, 12, 18, 25, 33, 42, 52, 63}));
  EXPECT_EQ(lines.back(), "5");

  // Each line shows its value and the address of the node behind it. The
  // values are distinct, so a value names its node across dumps.
  std::map<std::int64_t, std::string> address_of;
  std::size_t at = 0;
  for (const std::vector<std::int64_t>& chain : kChains) {
    for (std::size_t i = 0; i < chain.size(); ++i, ++at) {
      SCOPED_TRACE(testing::Message() << "line " << at + 1 << ": " << lines[at]);
      const std::optional<NodeLine> node = ParseNodeLine(lines[at]);
      ASSERT_TRUE(node.has_value()) << "not a node line";
      EXPECT_EQ(node->val, chain[i]);
      if (i + 1 == chain.size()) {
        EXPECT_EQ(node->link, "<nil>");
      } else {
        const auto [known, added] = address_of.try_emplace(chain[i + 1], node->link);
        EXPECT_EQ(known->second, node->link) << "the node holding " << chain[i + 1] << " moved";
      }
    }
    EXPECT_EQ(lines[at++], "");
  }
  EXPECT_EQ(at, 63U);

  std::set<std::string> distinct;
  for (const auto& [val, address] : address_of) {
    distinct.insert(address);
  }
  EXPECT_EQ(address_of.size(), 9U) << "every node but the head shows its address";
  EXPECT_EQ(distinct.size(), address_of.size()) << "two nodes share an address";
}

INSTANTIATE_TEST_SUITE_P(Stdout, TranscriptTest, testing::Values(Stdout::kPipe, Stdout::kFile),
                         TestNameOf);

TEST(ArgumentsTest, ChangeNothing) {
  const Result plain = RunDemo();
  const Result with_args = RunDemo(Stdout::kPipe, {"--help", "extra", "", "-v"});
  ExpectCleanExit(with_args);
  EXPECT_EQ(MaskedAddresses(with_args.out), MaskedAddresses(plain.out));
  EXPECT_EQ(LinesOf(with_args.out).size(), 64U);
}

// Whether this build forces the stdio line writer, which promises order but
// neither one write per long line nor lines whole on a stdout that refuses
// a write.
#if defined(LINKED_NO_POSIX_WRITE) && LINKED_NO_POSIX_WRITE
constexpr bool kStdioLineWriter = true;
#else
constexpr bool kStdioLineWriter = false;
#endif
constexpr const char* kStdioLineWriterSkips =
    "LINKED_NO_POSIX_WRITE sends lines through stdio, which may split a long line and loses "
    "what a non-blocking or interrupted stdout refuses";

// Returns why this system cannot give a child `kind` of stdout or, when
// `writes`, show the write calls to it; empty where it can.
std::string_view CannotRun(Stdout kind, bool writes) {
  if (const std::string_view why = Unavailable(kind); !why.empty()) {
    return why;
  }
  return writes ? WritesUnseen(kind) : "";
}

// Shows each write as its text, or a long one as its length and ends.
std::string Summary(const std::vector<std::string>& writes) {
  std::ostringstream shown;
  shown << writes.size() << " writes:";
  for (const std::string& text : writes) {
    shown << ' ';
    if (text.size() <= 80) {
      shown << testing::PrintToString(text);
    } else {
      shown << testing::PrintToString(text.substr(0, 30)) << "..."
            << testing::PrintToString(text.substr(text.size() - 30)) << " (" << text.size()
            << " bytes)";
    }
  }
  return shown.str();
}

class DemoWriteCallTest : public testing::TestWithParam<Stdout> {};

// Each line of the demo is handed over in one write call of its own,
// whatever the output is: by the demo as built, and where this build has
// one, by the demo built with its lines through stdio, whose fflush after
// each line is all that keeps a pipe or a file from getting them in
// buffers full.
TEST_P(DemoWriteCallTest, EveryLineIsOneCall) {
  if (const std::string_view why = CannotRun(GetParam(), /*writes=*/true); !why.empty()) {
    GTEST_SKIP() << why;
  }
  std::vector<std::string> demos = {DEMO_PATH};
  if (!std::string_view(PORTABLE_DEMO_PATH).empty()) {
    demos.emplace_back(PORTABLE_DEMO_PATH);
  }
  for (const std::string& demo : demos) {
    SCOPED_TRACE(demo);
    const std::vector<std::string> written = WriteCalls({demo}, GetParam());
    ASSERT_EQ(written.size(), 64U) << Summary(written);
    for (const std::string& text : written) {
      EXPECT_EQ(text.find('\n'), text.size() - 1) << "not one whole line: " << text;
    }
    EXPECT_EQ(written[2], "\n");
    EXPECT_EQ(written.back(), "5\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Stdout, DemoWriteCallTest,
                         testing::Values(Stdout::kPipe, Stdout::kFile, Stdout::kTerminal,
                                         Stdout::kFull),
                         TestNameOf);

class WriteCallTest : public testing::TestWithParam<Stdout> {};

// A node line of any length is one write call of its own, and stdio text
// printed around a dump keeps its place in writes of its own.
TEST_P(WriteCallTest, EveryLineOfAProgramIsOneCallInOrder) {
  if (kStdioLineWriter) {
    GTEST_SKIP() << kStdioLineWriterSkips;
  }
  if (const std::string_view why = CannotRun(GetParam(), /*writes=*/true); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string newline(kStdioNewline);
  struct Case {
    std::vector<std::string> argv;
    std::vector<std::string> writes;  // node addresses shown as 0x?
  };
  // What long_line writes with a first node line of `length` x's. stdio
  // splits a line longer than its buffer: 4 KiB on glibc, and Windows' C
  // runtime (msvcrt) writes text in pieces of 2,047 bytes.
  const auto longLineWrites = [&newline](std::size_t length) {
    std::string line = "{";
    line.append(length, 'x').append(" 0x?}\n");
    return std::vector<std::string>{"before the dump" + newline, line, "{short <nil>}\n",
                                    "after the dump" + newline};
  };
  const Case cases[] = {
      {{EXAMPLE_PATH},
       {"{hello 0x?}\n", "{wide 0x?}\n", "{world <nil>}\n",
        "\"world\" is at position 2" + newline}},
      {{LONG_LINE_PATH}, longLineWrites(10'000)},
      {{LONG_LINE_PATH, "100000"}, longLineWrites(100'000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.argv.back());
    std::vector<std::string> written = WriteCalls(c.argv, GetParam());
    for (std::string& text : written) {
      text = MaskedAddresses(text);
    }
    EXPECT_TRUE(written == c.writes)
        << "written: " << Summary(written) << "\nexpected: " << Summary(c.writes);
  }
}

INSTANTIATE_TEST_SUITE_P(Stdout, WriteCallTest,
                         testing::Values(Stdout::kPipe, Stdout::kFile, Stdout::kTerminal),
                         TestNameOf);

// Why a thread cancelled in C++ code crashes in this build whatever the
// code does; empty where it unwinds.
std::string_view CancellationCrashes() {
  [[maybe_unused]] constexpr std::string_view kAddressSanitizer =
      "AddressSanitizer's runtime fails its own check while a cancelled thread unwinds";
#if defined(_LIBCPP_VERSION)
  return "with libc++ a thread cancelled in C++ code crashes while it unwinds, even in a "
         "program that has none of this list";
#elif defined(__SANITIZE_ADDRESS__)
  return kAddressSanitizer;
#elif defined(__has_feature)
  return __has_feature(address_sanitizer) ? kAddressSanitizer : "";
#else
  return "";
#endif
}

// The lines that long_dump prints, with addresses shown as 0x?.
std::string LongDumpText() {
  std::string text;
  for (std::size_t position = 0; position < kLongDumpNodes; ++position) {
    text += '{' + LongDumpValue(position) +
            (position + 1 < kLongDumpNodes ? std::string(" 0x?}\n") : std::string(" <nil>}\n"));
  }
  return text;
}

// Expects `out`, its addresses masked, to be `expected` or, when `prefix`,
// a start of it. Says how much arrived and where it went wrong rather than
// printing half a megabyte.
void ExpectDumpText(const std::string& out, const std::string& expected, bool prefix = false) {
  const std::string masked = MaskedAddresses(out);
  const auto differs =
      std::mismatch(masked.begin(), masked.end(), expected.begin(), expected.end()).first;
  const bool matches = differs == masked.end() && (prefix || masked.size() == expected.size());
  EXPECT_TRUE(matches) << out.size() << " bytes arrived. With addresses masked, " << masked.size()
                       << " arrived of " << expected.size() << " expected, and they part at byte "
                       << differs - masked.begin() << ", line "
                       << std::count(masked.begin(), differs, '\n') + 1;
}

// A long dump into a small pipe, drained slowly, so that nearly every write
// finds it full and waits for room: every line arrives whole and in order.
TEST(SlowReaderTest, EveryLineArrivesWholeAndInOrder) {
  const Result result = RunProcess({LONG_DUMP_PATH}, Stdout::kSlowPipe);
  ExpectCleanExit(result);
  ExpectDumpText(result.out, LongDumpText());
}

// The same where writes end early or fail and are to be tried again.
TEST(SlowReaderTest, WritesCutShortOrRefusedLoseNothing) {
  if (!LINKED_LONG_DUMP_POSIX_MODES) {
    GTEST_SKIP() << "no non-blocking pipe descriptor (O_NONBLOCK) or signal that interrupts a "
                    "write here: a write to a pipe waits until it is done";
  }
  if (kStdioLineWriter) {
    GTEST_SKIP() << kStdioLineWriterSkips;
  }
  struct Case {
    std::vector<std::string> args;
    const char* writes;
  };
  const Case cases[] = {
      {{"nonblocking"}, "stdout is non-blocking: writes end early or fail with EAGAIN"},
      {{"alarm"}, "SIGALRM every 200 us without SA_RESTART: writes end early or fail with EINTR"},
      {{"nonblocking", "alarm"}, "both: the waits for room fail with EINTR too"},
  };
  const std::string expected = LongDumpText();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writes);
    std::vector<std::string> argv{LONG_DUMP_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const Result result = RunProcess(argv, Stdout::kSlowPipe);
    ExpectCleanExit(result);
    ExpectDumpText(result.out, expected);
  }
}

// A pipe that takes nothing from a write that does not fit, and reports
// success, as one set to PIPE_NOWAIT does on Windows once it is full:
// trying such a line again would never end, so it is dropped, and a shorter
// line behind it may still fit. Whatever arrives is whole lines of the
// dump, in order, and long_dump ends.
TEST(NoWaitPipeTest, DropsTheLinesThatDoNotFitAndEnds) {
  if (const std::string_view why = Unavailable(Stdout::kNoWaitPipe); !why.empty()) {
    GTEST_SKIP() << why;
  }
  // long_dump takes well under a second; a hung one fails long before
  // ctest's deadline.
  const Result result =
      RunProcess({LONG_DUMP_PATH}, Stdout::kNoWaitPipe, {.deadline = std::chrono::seconds(60)});
  ExpectCleanExit(result);
  const std::vector<std::string> arrived = LinesOf(MaskedAddresses(result.out));
  const std::vector<std::string> dumped = LinesOf(LongDumpText());
  EXPECT_FALSE(arrived.empty());
  EXPECT_LT(arrived.size(), dumped.size()) << "every line fitted: the pipe was never full";
  auto next = dumped.begin();
  for (const std::string& line : arrived) {
    next = std::find(next, dumped.end(), line);
    ASSERT_NE(next, dumped.end()) << "not a whole line of the dump, or out of order: "
                                  << line.substr(0, 40) << "... (" << line.size() << " bytes)";
    ++next;
  }
}

// write, poll and fflush are cancellation points: a dump thread cancelled
// while blocked on a full pipe unwinds and joins, rather than meeting a
// noexcept and taking the process down with std::terminate. Strings and
// numbers take different line writers.
TEST(CancelTest, DumpThreadUnwindsAndJoins) {
  if (!LINKED_LONG_DUMP_POSIX_MODES) {
    GTEST_SKIP() << "no thread cancellation here: a thread blocked in WriteFile cannot be "
                    "cancelled";
  }
  if (const std::string_view reason = CancellationCrashes(); !reason.empty()) {
    GTEST_SKIP() << reason << "; the other builds run this test";
  }
  std::string numbers;
  for (std::size_t position = 0; position < kNumberDumpNodes; ++position) {
    numbers += '{' + std::to_string(position) +
               (position + 1 < kNumberDumpNodes ? " 0x?}\n" : " <nil>}\n");
  }
  const std::pair<const char*, std::string> cases[] = {{"cancel", LongDumpText()},
                                                       {"cancel-numbers", numbers}};
  for (const auto& [mode, dump] : cases) {
    SCOPED_TRACE(mode);
    const Result result = RunProcess({LONG_DUMP_PATH, mode}, Stdout::kUnreadPipe);
    ExpectCleanExit(result);
    EXPECT_FALSE(result.out.empty()) << "cancelled before the dump began";
    ExpectDumpText(result.out, dump, /*prefix=*/true);
  }
}

// Each dump writes to where stdout is at the time, not where it was at the
// first dump: redirected reopens it on a file between two dumps.
TEST(RedirectTest, EachDumpGoesWhereStdoutIsAtTheTime) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("linked_redirected_" +
       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  const Result result = RunProcess({REDIRECTED_PATH, file.string()}, Stdout::kPipe);
  ExpectCleanExit(result);
  EXPECT_EQ(MaskedAddresses(result.out), "{1 0x?}\n{2 <nil>}\n");
  std::ostringstream reopened;
  reopened << std::ifstream(file, std::ios::binary).rdbuf();
  EXPECT_EQ(MaskedAddresses(reopened.str()), "{1 0x?}\n{2 0x?}\n{3 <nil>}\n");
  std::filesystem::remove(file);
}

class FailedWriteTest : public testing::TestWithParam<Stdout> {};

TEST_P(FailedWriteTest, EndsWithStatusZeroAndNothingOnStderr) {
  if (const std::string_view why = CannotRun(GetParam(), /*writes=*/false); !why.empty()) {
    GTEST_SKIP() << why;
  }
  ExpectCleanExit(RunDemo(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Stdout, FailedWriteTest,
                         testing::Values(Stdout::kClosed, Stdout::kFull, Stdout::kBrokenPipe),
                         TestNameOf);

// Returns the LD_PRELOAD setting that loads `library` into `program`: behind
// the sanitizer runtimes that the program loads as libraries (g++'s
// -fsanitize=address does), since AddressSanitizer stops a program whose
// runtime is not the first library loaded. glibc's loader lists what a
// program loads, and runs none of it, when LD_TRACE_LOADED_OBJECTS is set.
std::string PreloadInto(const std::string& program, const std::string& library) {
  constexpr std::string_view kRuntimes[] = {"libasan.", "libhwasan.", "liblsan.",
                                            "libtsan.", "libubsan.",  "libclang_rt."};
  const Result listed =
      RunProcess({program}, Stdout::kPipe, {.environment = {"LD_TRACE_LOADED_OBJECTS=1"}});
  std::string preload = "LD_PRELOAD=";
  // Lines such as "\tlibasan.so.8 => /lib/x86_64-linux-gnu/libasan.so.8 (0x7f...)".
  for (const std::string& line : LinesOf(listed.out)) {
    const std::size_t arrow = line.find(" => ");
    const std::size_t address = line.rfind(" (");
    if (arrow == std::string::npos || address == std::string::npos || address < arrow) {
      continue;
    }
    std::string_view name = std::string_view(line).substr(0, arrow);
    name.remove_prefix(std::min(name.find_first_not_of(" \t"), name.size()));
    if (std::any_of(std::begin(kRuntimes), std::end(kRuntimes),
                    [name](std::string_view runtime) { return name.starts_with(runtime); })) {
      preload.append(line, arrow + 4, address - arrow - 4).append(":");
    }
  }
  return preload + library;
}

// POSIX lets a write of one byte or more take nothing and report no error.
// Trying the line again could spin forever, so it is dropped, as a failed
// write is: the demo, whose every write to stdout takes nothing, ends at once.
TEST(ZeroByteWriteTest, DropsTheLineAndEndsWithStatusZero) {
  if (std::string_view(WRITE_TAKES_NOTHING_PATH).empty()) {
    GTEST_SKIP() << "a write that takes nothing is put into the demo with LD_PRELOAD, on Linux "
                    "and not under an emulator";
  }
  // The demo takes milliseconds; a hung one fails well before ctest's deadline.
  const Result result =
      RunProcess({DYNAMIC_DEMO_PATH}, Stdout::kPipe,
                 {.deadline = std::chrono::seconds(30),
                  .environment = {PreloadInto(DYNAMIC_DEMO_PATH, WRITE_TAKES_NOTHING_PATH)}});
  ExpectCleanExit(result);
  EXPECT_EQ(result.out, "");
}

// The write call tests skip where strace is not on PATH, and only there: a
// harness that missed it would pass them all unrun. The shell looks for it
// its own way.
TEST(WriteCallSkipTest, RunsWhereTheShellFindsStrace) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows sees each write call without strace";
#endif
  const Result found = RunProcess({"/bin/sh", "-c", "command -v strace"}, Stdout::kPipe);
  EXPECT_EQ(found.ending == "exit status 0", WritesUnseen(Stdout::kPipe).empty())
      << "the shell found: " << found.out << "; the harness: " << WritesUnseen(Stdout::kPipe);
}

// A child that never ends is killed at the deadline, and the test that
// started it fails saying so rather than hang: long_dump blocks on a pipe
// that nobody reads until it has ended.
TEST(DeadlineTest, AChildStillRunningIsKilledAndFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(
      static_cast<void>(RunProcess({LONG_DUMP_PATH}, Stdout::kUnreadPipe,
                                   {.deadline = std::chrono::milliseconds(500)})),
      "given up after 0.5 s and killed");
}

}  // namespace
