// SPDX-License-Identifier: MIT
// A second unit that includes the list, so that the debugger tests see what
// two units make of the printers that each carries: one copy in the program.
#include "list/node.hpp"

void OtherUnit() {
  const linked::Chain<int> chain{1};
  static_cast<void>(chain.size());
}
