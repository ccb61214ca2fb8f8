// SPDX-License-Identifier: MIT
// Must not compile: a dump of wide characters, which C++20 gives no
// operator<< to a narrow stream. The error must say to store them as char or
// as UTF-8, rather than the dump compiling to nothing.
#include "list/node.hpp"

int main() {
  const linked::Node<wchar_t> head{L'x'};
  head.GoToEndWithOutput();
}
