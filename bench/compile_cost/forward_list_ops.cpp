// SPDX-License-Identifier: MIT
// Compile cost, unit 3: list_ops.cpp's work on a std::forward_list, walking
// to the end for each append and to the position for each insert, as the
// list does, and searching with std::find. Iterators are stepped by hand:
// std::next would bring <iterator>, which the comparison would then pay for.
#include <algorithm>
#include <cstdint>
#include <forward_list>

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

}  // namespace

int main() {
  Chain chain{12};
  for (const std::int64_t newVal : {4, 7, 22, 65, 2, 3, 1}) {
    Add(chain, newVal);
  }
  Insert(chain, 10, 4);
  Insert(chain, 11, 5);
  const auto found = std::find(chain.begin(), chain.end(), 11);
  std::int64_t index = 0;
  for (auto currPos = chain.begin(); currPos != found; ++currPos) {
    ++index;
  }
  return index == 5 ? 0 : 1;
}
