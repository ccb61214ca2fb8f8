// SPDX-License-Identifier: MIT
// Makes the fault its argument names, one that only a sanitizer sees. The
// sanitize build runs each and expects it to fail: a build that lost its
// sanitizers would otherwise pass every test unchecked.
#include <climits>
#include <string_view>

namespace {

int* volatile leaked = nullptr;

}  // namespace

int main(int argc, char** argv) {
  const std::string_view fault = argc > 1 ? argv[1] : "";
  if (fault == "heap-overflow") {  // AddressSanitizer
    char* const bytes = new char[4];
    static_cast<volatile char*>(bytes)[4] = 1;
    delete[] bytes;
  } else if (fault == "leak") {  // LeakSanitizer
    leaked = new int(1);
    leaked = nullptr;
  } else if (fault == "signed-overflow") {  // UndefinedBehaviorSanitizer
    volatile int largest = INT_MAX;
    const volatile int sum = largest + 1;
    static_cast<void>(sum);
  }
  return 0;
}
