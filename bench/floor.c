// SPDX-License-Identifier: MIT
/* The least a static program can spend on the demo's output: its 64 write
 * calls and nothing else. bench/demo_cost.sh counts its instructions beside
 * the demo's; what remains is the C library's own start-up. */
#include <unistd.h>

int main(void) {
  static const char line[] = "{12 0x4c3330}\n";
  for (int i = 0; i < 64; ++i) {
    if (write(STDOUT_FILENO, line, sizeof line - 1) < 0) {
      return 0;
    }
  }
  return 0;
}
