// SPDX-License-Identifier: MIT
// Runs the built demo as a separate process and checks its whole transcript,
// how it reaches standard output, and that failed writes leave it unharmed.
// Runs the example, long_line and long_dump too, to see how their lines are
// written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "long_dump.hpp"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace {

// Where the child's standard output goes.
enum class Stdout {
  kPipe,
  kSlowPipe,    // read in small pieces with pauses, so that it is nearly always full
  kUnreadPipe,  // read only once the child has ended
  kFile,
  kTerminal,
  kClosed,
  kDevFull,
  kBrokenPipe
};

const char* NameOf(Stdout kind) {
  switch (kind) {
    case Stdout::kPipe:
      return "a pipe";
    case Stdout::kSlowPipe:
      return "a small pipe read slowly";
    case Stdout::kUnreadPipe:
      return "a pipe read after the exit";
    case Stdout::kFile:
      return "a file";
    case Stdout::kTerminal:
      return "a terminal";
    case Stdout::kClosed:
      return "closed";
    case Stdout::kDevFull:
      return "/dev/full";
    case Stdout::kBrokenPipe:
      return "a pipe without a reader";
  }
  return "?";
}

struct Result {
  int wait_status = 0;
  std::string out;  // what reached a pipe, file or terminal
  std::string err;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n = 0; (n = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// Reads to the end in small pieces with pauses between them, so that a
// writer much faster than this finds the pipe full at nearly every write.
std::string ReadSlowly(int fd) {
  std::string text;
  char buffer[512];
  for (ssize_t n = 0; (n = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
    usleep(50);
  }
  return text;
}

std::string ReadFile(std::FILE* file) {
  std::rewind(file);
  return ReadAll(fileno(file));
}

// Runs `argv` with SIGPIPE at its default action, so that only the child's
// own choice can keep a gone reader from killing it.
Result RunProcess(const std::vector<std::string>& argv, Stdout kind) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);

  std::FILE* err = std::tmpfile();
  std::FILE* file = std::tmpfile();
  int pipe_fds[2] = {-1, -1};
  int child_stdout = -1;  // the parent's copy, closed once the child has it
  int parent_reads = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fileno(err), STDERR_FILENO);
  switch (kind) {
    case Stdout::kPipe:
    case Stdout::kSlowPipe:
    case Stdout::kUnreadPipe:
    case Stdout::kBrokenPipe:
      EXPECT_EQ(pipe(pipe_fds), 0);
#ifdef F_SETPIPE_SZ
      // One page, the least Linux allows: a long line never fits at once.
      // Elsewhere the slow reader keeps the default size full all the same.
      if (kind == Stdout::kSlowPipe) {
        EXPECT_EQ(fcntl(pipe_fds[0], F_SETPIPE_SZ, 4096), 4096);
      }
#endif
      child_stdout = pipe_fds[1];
      parent_reads = pipe_fds[0];
      posix_spawn_file_actions_adddup2(&actions, child_stdout, STDOUT_FILENO);
      posix_spawn_file_actions_addclose(&actions, parent_reads);
      if (kind == Stdout::kBrokenPipe) {
        close(parent_reads);  // the reader is gone before the first write
        parent_reads = -1;
      }
      break;
    case Stdout::kFile:
      posix_spawn_file_actions_adddup2(&actions, fileno(file), STDOUT_FILENO);
      break;
    case Stdout::kTerminal: {
      parent_reads = posix_openpt(O_RDWR | O_NOCTTY);
      EXPECT_GE(parent_reads, 0);
      EXPECT_EQ(grantpt(parent_reads), 0);
      EXPECT_EQ(unlockpt(parent_reads), 0);
      child_stdout = open(ptsname(parent_reads), O_RDWR | O_NOCTTY);
      termios raw{};
      tcgetattr(child_stdout, &raw);
      cfmakeraw(&raw);
      tcsetattr(child_stdout, TCSANOW, &raw);
      posix_spawn_file_actions_adddup2(&actions, child_stdout, STDOUT_FILENO);
      posix_spawn_file_actions_addclose(&actions, parent_reads);
      break;
    }
    case Stdout::kClosed:
      posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
      break;
    case Stdout::kDevFull:
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
      break;
  }

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  EXPECT_EQ(spawned, 0) << "cannot start " << argv[0];
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);

  Result result;
  if (child_stdout >= 0) {
    close(child_stdout);
  }
  const bool waited = kind == Stdout::kUnreadPipe && spawned == 0;
  if (waited) {
    waitpid(pid, &result.wait_status, 0);
  }
  if (parent_reads >= 0) {
    // Reading to the end also keeps the child from blocking on a full pipe
    // or terminal; what a terminal shows is not checked.
    result.out = kind == Stdout::kSlowPipe ? ReadSlowly(parent_reads) : ReadAll(parent_reads);
    close(parent_reads);
  }
  if (spawned == 0 && !waited) {
    waitpid(pid, &result.wait_status, 0);
  }
  if (kind == Stdout::kFile) {
    result.out = ReadFile(file);
  }
  result.err = ReadFile(err);
  std::fclose(file);
  std::fclose(err);
  return result;
}

Result RunDemo(Stdout kind = Stdout::kPipe, const std::vector<std::string>& extra_args = {}) {
  std::vector<std::string> argv{DEMO_PATH};
  argv.insert(argv.end(), extra_args.begin(), extra_args.end());
  return RunProcess(argv, kind);
}

void ExpectCleanExit(const Result& result) {
  EXPECT_TRUE(WIFEXITED(result.wait_status)) << "ended by signal " << WTERMSIG(result.wait_status);
  EXPECT_EQ(WEXITSTATUS(result.wait_status), 0);
  EXPECT_EQ(result.err, "");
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

TEST(TranscriptTest, PrintsEveryChainAndThePositionOfEleven) {
  const Result result = RunDemo();
  ExpectCleanExit(result);
  const std::vector<std::string> lines = LinesOf(result.out);
  ASSERT_EQ(lines.size(), 64U);
  EXPECT_EQ(result.out.find('\r'), std::string::npos);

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

TEST(TranscriptTest, ArgumentsChangeNothing) {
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

// Undoes strace's escapes in the text of a write call; ours print nothing
// that it shows in octal.
std::string Unescaped(const std::string& shown) {
  std::string text;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] != '\\' || i + 1 == shown.size()) {
      text += shown[i];
      continue;
    }
    switch (const char escaped = shown[++i]) {
      case 'n':
        text += '\n';
        break;
      case '"':
      case '\\':
        text += escaped;
        break;
      default:
        ADD_FAILURE() << "unexpected escape \\" << escaped << " in " << shown;
    }
  }
  return text;
}

// Runs `argv` under strace and returns the text of each write call it made
// to standard output, in order. Sanitizer runtimes write to descriptors of
// their own; those are passed over.
std::vector<std::string> WriteCalls(const std::vector<std::string>& argv, Stdout kind) {
  char log_path[] = "/tmp/linked_strace_XXXXXX";
  const int log_fd = mkstemp(log_path);
  EXPECT_GE(log_fd, 0);
  close(log_fd);

  // LeakSanitizer cannot work under ptrace; the untraced runs check leaks.
  std::vector<std::string> traced{
      "strace",      "-qq",   "-e",    "trace=write", "-e",
      "signal=none", "-s",    "65536", "-E",          "ASAN_OPTIONS=detect_leaks=0",
      "-o",          log_path};
  traced.insert(traced.end(), argv.begin(), argv.end());
  ExpectCleanExit(RunProcess(traced, kind));

  // Each line of the log reads: write(1, "text", length) = result
  std::ifstream log(log_path);
  std::vector<std::string> written;
  for (std::string line; std::getline(log, line);) {
    const std::string prefix = "write(1, \"";
    const std::size_t end = line.rfind("\", ");
    if (line.rfind(prefix, 0) != 0) {
      EXPECT_EQ(line.rfind("write(", 0), 0U) << "not a write call: " << line;
      continue;
    }
    if (end == std::string::npos || end < prefix.size()) {
      ADD_FAILURE() << "cannot read " << line;
      continue;
    }
    written.push_back(Unescaped(line.substr(prefix.size(), end - prefix.size())));
  }
  std::remove(log_path);
  return written;
}

// Each line is handed over in one write call of its own, whatever the
// output is.
TEST(TranscriptTest, WritesEachLineInOneCall) {
  for (const Stdout kind : {Stdout::kPipe, Stdout::kFile, Stdout::kTerminal, Stdout::kDevFull}) {
    SCOPED_TRACE(testing::Message() << "stdout is " << NameOf(kind));
    const std::vector<std::string> written = WriteCalls({DEMO_PATH}, kind);
    ASSERT_EQ(written.size(), 64U);
    for (const std::string& text : written) {
      EXPECT_EQ(text.find('\n'), text.size() - 1) << "not one whole line: " << text;
    }
    EXPECT_EQ(written[2], "\n");
    EXPECT_EQ(written.back(), "5\n");
  }
}

// A node line of any length is one write call of its own, and stdio text
// printed around a dump keeps its place in writes of its own.
TEST(WriteCallTest, EveryLineOfAProgramIsOneCallInOrder) {
  if (kStdioLineWriter) {
    GTEST_SKIP() << kStdioLineWriterSkips;
  }
  struct Case {
    const char* program;
    std::vector<std::string> writes;  // node addresses shown as 0x?
  };
  const Case cases[] = {
      {EXAMPLE_PATH,
       {"{hello 0x?}\n", "{wide 0x?}\n", "{world <nil>}\n", "\"world\" is at position 2\n"}},
      {LONG_LINE_PATH,
       {"before the dump\n", "{" + std::string(10'000, 'x') + " 0x?}\n", "{short <nil>}\n",
        "after the dump\n"}},
  };
  for (const Case& c : cases) {
    for (const Stdout kind : {Stdout::kPipe, Stdout::kFile, Stdout::kTerminal}) {
      SCOPED_TRACE(testing::Message() << c.program << ", stdout is " << NameOf(kind));
      std::vector<std::string> written = WriteCalls({c.program}, kind);
      for (std::string& text : written) {
        text = MaskedAddresses(text);
      }
      EXPECT_EQ(written, c.writes);
    }
  }
}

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
// finds it full: every line arrives whole and in order however the writes
// end.
TEST(SlowReaderTest, EveryLineArrivesWholeAndInOrder) {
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

// write, poll and fflush are cancellation points: a dump thread cancelled
// while blocked on a full pipe unwinds and joins, rather than meeting a
// noexcept and taking the process down with std::terminate. Strings and
// numbers take different line writers.
TEST(CancelTest, DumpThreadUnwindsAndJoins) {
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

TEST(FailedWriteTest, EndsWithStatusZeroAndNothingOnStderr) {
  for (const Stdout kind : {Stdout::kClosed, Stdout::kDevFull, Stdout::kBrokenPipe}) {
    SCOPED_TRACE(testing::Message() << "stdout is " << NameOf(kind));
    ExpectCleanExit(RunDemo(kind));
  }
}

}  // namespace
