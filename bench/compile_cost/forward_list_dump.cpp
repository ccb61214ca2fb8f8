// SPDX-License-Identifier: MIT
// Compile cost, unit 4: forward_list_ops.cpp, and the same lines as the
// list's dump printed with std::cout after every change.
#include <algorithm>
#include <cstdint>
#include <forward_list>
#include <iostream>

namespace {

using Chain = std::forward_list<std::int64_t>;

void Add(Chain& chain, std::int64_t newVal) {
  auto last = chain.before_begin();
  for (auto next = chain.begin(); next != chain.end(); ++next) {
    last = next;
  }
  chain.insert_after(last, newVal);
}

// Links `newVal` in at position `index`, or at the end of a shorter chain.
void Insert(Chain& chain, std::int64_t newVal, std::int64_t index) {
  auto currPos = chain.begin();
  for (auto next = ++chain.begin(); index > 1 && next != chain.end(); --index, ++next) {
    currPos = next;
  }
  chain.insert_after(currPos, newVal);
}

// "{value 0x...}" for each node, "<nil>" on the last.
void Print(const Chain& chain) {
  for (auto currPos = chain.begin(); currPos != chain.end(); ++currPos) {
    auto next = currPos;
    ++next;
    std::cout << '{' << *currPos << ' ';
    if (next == chain.end()) {
      std::cout << "<nil>";
    } else {
      std::cout << static_cast<const void*>(&*next);
    }
    std::cout << "}\n";
  }
}

}  // namespace

int main() {
  Chain chain{12};
  for (const std::int64_t newVal : {4, 7, 22, 65, 2, 3, 1}) {
    Add(chain, newVal);
    Print(chain);
  }
  Insert(chain, 10, 4);
  Print(chain);
  Insert(chain, 11, 5);
  Print(chain);
  const auto found = std::find(chain.begin(), chain.end(), 11);
  std::int64_t index = 0;
  for (auto currPos = chain.begin(); currPos != found; ++currPos) {
    ++index;
  }
  return index == 5 ? 0 : 1;
}
