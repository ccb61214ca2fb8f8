// SPDX-License-Identifier: MIT
// Dumps a chain to standard output, reopens stdout on the file that its
// argument names, and dumps the chain again, one node longer. The process
// tests check that each dump went where stdout was at the time.
#include <cstdio>

#include "list/node.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    static_cast<void>(std::fputs("usage: redirected FILE\n", stderr));
    return 2;
  }
  linked::Node<int> head{1};
  const linked::ChainOwner owner(head);
  head.Add(2);
  head.GoToEndWithOutput();

  if (std::freopen(argv[1], "w", stdout) == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  head.Add(3);
  head.GoToEndWithOutput();
}
