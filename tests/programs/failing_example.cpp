// SPDX-License-Identifier: MIT
// Prints exactly what the example program prints, then fails: the planted
// fault that check_example.cmake must report by its exit status alone.
#include <cstdio>

int main() {
  std::fputs("{hello 0x1}\n{wide 0x2}\n{world <nil>}\n\"world\" is at position 2\n", stdout);
  return 1;
}
