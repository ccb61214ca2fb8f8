// SPDX-License-Identifier: MIT
// Prints a line of stdio text, a chain whose first node line is long (10,000
// characters, or as many as its argument says), then stdio text again. The
// process tests check that each reaches standard output in writes of its
// own, in this order. The first text is still held by stdio when the dump
// starts, whatever stdout is: stdout is fully buffered, where a terminal
// would be line buffered, and the text goes out through fputs, where
// MinGW's printf flushes as it returns.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "list/node.hpp"

int main(int argc, char** argv) {
  const std::size_t length = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10'000;

  static_cast<void>(std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ));
  static_cast<void>(std::fputs("before the dump\n", stdout));

  linked::Node<std::string> head{std::string(length, 'x')};
  const linked::ChainOwner owner(head);
  head.Add("short");
  head.GoToEndWithOutput();

  static_cast<void>(std::fputs("after the dump\n", stdout));
}
