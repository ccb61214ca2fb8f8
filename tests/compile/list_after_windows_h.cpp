// SPDX-License-Identifier: MIT
// A compile check: on Windows the list compiles after <windows.h> and
// declares a WriteFile that agrees with the one there; and everywhere it
// compiles with the min and max macros of the Windows SDK's <windows.h> in
// force, as a program built with MSVC has them. MinGW-w64's <windows.h>
// defines neither in C++ (and libstdc++ sets NOMINMAX), so they are defined
// here as the SDK defines them. The standard headers that the list includes
// come first, as they must in any such program: they do not compile with
// these macros in force.
#include <gtest/gtest.h>

#include <cerrno>
#include <cfenv>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <ios>
#include <iterator>
#include <limits>
#include <locale>
#include <memory>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <version>

#ifdef _WIN32
#include <windows.h>
#endif

#ifndef min
#define min(a, b) (((a) < (b)) ? (a) : (b))
#endif
#ifndef max
#define max(a, b) (((a) > (b)) ? (a) : (b))
#endif

#include "list/node.hpp"

#undef min
#undef max

namespace {

TEST(IncludeOrderTest, TheListCompilesAfterWindowsHeaderAndItsMacros) {
  [[maybe_unused]] void (linked::Node<std::string>::*dump)() const =
      &linked::Node<std::string>::GoToEndWithOutput;
  linked::Node<std::size_t> head{1};
  std::ostringstream out;
  head.GoToEndWithOutput(out);
  EXPECT_EQ(out.str(), "{1 <nil>}\n");
}

}  // namespace
