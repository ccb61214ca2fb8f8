// SPDX-License-Identifier: MIT
// A compile check: the list leaves a program's std::min and std::max alone
// (it defines no min or max macro), and on Windows it neither includes
// <windows.h> nor sets WIN32_LEAN_AND_MEAN for the program, whose own
// <windows.h> after it still compiles and declares a WriteFile that agrees
// with the list's.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "list/node.hpp"

#if defined(min) || defined(max)
#error "the list defines a min or max macro"
#endif
#if defined(_WINDOWS_) || defined(WIN32_LEAN_AND_MEAN)
#error "the list includes <windows.h> or sets its options for the program"
#endif

namespace {

TEST(IncludeOrderTest, StdMinAndMaxWorkAfterTheList) {
  linked::Node<int> head{std::min(3, 4)};
  const linked::ChainOwner owner(head);
  head.Add(std::max(3, 4));
  std::ostringstream out;
  head.GoToEndWithOutput(out);
  EXPECT_EQ(out.str().substr(0, 3), "{3 ");
  EXPECT_EQ(head.next->val, 4);
}

}  // namespace

#ifdef _WIN32
#include <windows.h>

#include <type_traits>

// GCC takes two C declarations of one function in different namespaces
// without a word when their types differ; clang refuses them.
static_assert(std::is_same_v<decltype(&::WriteFile), decltype(&linked::detail::win32::WriteFile)>,
              "the list declares WriteFile unlike <windows.h>");

namespace {

// Instantiates the dump to stdout after <windows.h>, beside a call of its
// WriteFile, so that both declarations meet in one translation unit.
TEST(IncludeOrderTest, WindowsHeaderAfterTheList) {
  [[maybe_unused]] void (linked::Node<int>::*dump)() const = &linked::Node<int>::GoToEndWithOutput;
  DWORD written = 0;
  EXPECT_EQ(WriteFile(INVALID_HANDLE_VALUE, "", 0, &written, nullptr), FALSE);
}

}  // namespace
#endif
