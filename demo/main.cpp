// SPDX-License-Identifier: MIT
// Drives one chain of 64-bit integers through a fixed script and prints the
// whole chain after every change. Takes no arguments and reads nothing.
#include <charconv>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "list/line_writer.hpp"
#include "list/node.hpp"

namespace {

void WriteNumberLine(std::int64_t number) {
  char line[std::numeric_limits<std::int64_t>::digits10 + 3];
  char* end = std::to_chars(line, line + sizeof line - 1, number).ptr;
  *end++ = '\n';
  linked::WriteLine({line, static_cast<std::size_t>(end - line)});
}

}  // namespace

int main() {
#ifdef SIGPIPE
  // Failed writes are ignored; a reader that leaves early must not end the
  // run with a signal either.
  static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
#endif

  linked::Node<std::int64_t> linkedList{12, nullptr};
  const linked::ChainOwner owner(linkedList);

  for (const std::int64_t newVal : {4, 7, 22, 65, 2, 3, 1}) {
    linkedList.Add(newVal);
    linkedList.GoToEndWithOutput();
    linked::WriteLine("\n");
  }

  linkedList.Insert(10, 4);
  linkedList.GoToEndWithOutput();
  linked::WriteLine("\n");

  linkedList.Insert(11, 5);
  linkedList.GoToEndWithOutput();
  linked::WriteLine("\n");

  WriteNumberLine(linkedList.Index(11));
}
