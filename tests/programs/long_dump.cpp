// SPDX-License-Identifier: MIT
// Dumps the long chain of tests/support/long_dump.hpp to standard output. Where the
// system is POSIX, after arranging what its arguments name, either or both
// of:
//   nonblocking  sets O_NONBLOCK on standard output, so a full pipe answers
//                a write with EAGAIN;
//   alarm        has SIGALRM, installed without SA_RESTART, interrupt its
//                writes (and waits) every 200 microseconds.
// Or, with one argument:
//   cancel       dumps on a second thread and cancels it, blocked on a pipe
//                that nobody reads yet; exits 0 only if the thread unwinds
//                and joins as cancelled;
//   cancel-numbers  the same with the chain of numbers, whose lines take
//                another writer.
// The process tests read what arrives and check it byte for byte. Any other
// argument ends it with status 2.
#include "long_dump.hpp"

#if LINKED_LONG_DUMP_POSIX_MODES
#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#endif

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "list/node.hpp"

namespace {

// Returns the chain of `valueOf(0)` to `valueOf(count - 1)`.
template <class T, class ValueOf>
linked::Chain<T> Build(std::size_t count, ValueOf valueOf) {
  linked::Chain<T> chain;
  for (std::size_t position = 0; position < count; ++position) {
    chain.push_back(valueOf(position));
  }
  return chain;
}

linked::Chain<std::string> Strings() { return Build<std::string>(kLongDumpNodes, LongDumpValue); }

#if LINKED_LONG_DUMP_POSIX_MODES
linked::Chain<std::int64_t> Numbers() {
  return Build<std::int64_t>(
      kNumberDumpNodes, [](std::size_t position) { return static_cast<std::int64_t>(position); });
}

void Ignore(int /*signal*/) {}

// Sends SIGALRM every `interval` microseconds, or stops it at 0. Every 200
// microseconds nearly every write that waits for the reader is cut short or
// fails with EINTR.
void InterruptWritesEvery(suseconds_t interval) {
  struct sigaction action {};
  action.sa_handler = Ignore;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: write returns early instead
  sigaction(SIGALRM, &action, nullptr);
  const itimerval timer{{0, interval}, {0, interval}};
  setitimer(ITIMER_REAL, &timer, nullptr);
}

// Dumps the chain that `chain` points to.
template <class T>
void* DumpOnThread(void* chain) {
  static_cast<const linked::Chain<T>*>(chain)->GoToEndWithOutput();
  return nullptr;
}

// Dumps `chain` on a second thread and cancels it inside the dump, blocked
// on the pipe that nobody reads yet: the chain is built first, and the
// cancel waits until the dump's first bytes are in the pipe. A cancel that
// came sooner would find the thread at its first write and end it there,
// before the dump began.
template <class T>
int DumpAndCancel(linked::Chain<T> chain) {
  alarm(10);  // a thread that cannot be cancelled must not hang the test
  pthread_t thread{};
  if (pthread_create(&thread, nullptr, DumpOnThread<T>, &chain) != 0) {
    std::fputs("cannot start a thread\n", stderr);
    return 1;
  }
  for (int queued = 0; queued == 0 && ioctl(STDOUT_FILENO, FIONREAD, &queued) == 0;) {
    usleep(1'000);
  }
  usleep(100'000);  // the pipe takes far less than the dump: it is full by now
  pthread_cancel(thread);
  void* result = nullptr;
  pthread_join(thread, &result);
  if (result != PTHREAD_CANCELED) {
    std::fputs("the dump thread was not cancelled\n", stderr);
    return 1;
  }
  return 0;
}

// Arranges the mode that `arg` names, or for a cancel mode runs it and
// exits; false when there is no such mode.
bool StartMode(std::string_view arg) {
  // The cancel modes leave without exit's flush of stdio: with the stdio
  // line writer the cut line is still in stdout's buffer, and flushing it
  // would block on the pipe that nobody reads.
  if (arg == "cancel") {
    std::_Exit(DumpAndCancel(Strings()));
  }
  if (arg == "cancel-numbers") {
    std::_Exit(DumpAndCancel(Numbers()));
  }
  if (arg == "nonblocking") {
    fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
    return true;
  }
  if (arg == "alarm") {
    InterruptWritesEvery(200);
    return true;
  }
  return false;
}

// Stops the alarm, if any, before exit flushes stdio.
void EndModes() { InterruptWritesEvery(0); }
#else
bool StartMode(std::string_view /*arg*/) { return false; }
void EndModes() {}
#endif

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!StartMode(argv[i])) {
      std::fprintf(stderr, "long_dump: no mode %s here\n", argv[i]);
      return 2;
    }
  }
  Strings().GoToEndWithOutput();
  EndModes();
}
