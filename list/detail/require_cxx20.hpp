// SPDX-License-Identifier: MIT
// Stops a compile below C++20 with one error that says what to do. Each
// public header of the list includes this first: without concepts, what
// follows would fail with hundreds of lines that never say why.
#ifndef LINKED_LIST_DETAIL_REQUIRE_CXX20_HPP_
#define LINKED_LIST_DETAIL_REQUIRE_CXX20_HPP_

#if (defined(_MSVC_LANG) && _MSVC_LANG < 202002L) || (!defined(_MSVC_LANG) && __cplusplus < 202002L)
// #error lets the compile go on into the rest; a missing include ends it on
// the spot, so the file name is the message.
#include "linked needs C++20: compile with -std=c++20 or later (MSVC: /std:c++20)"
#endif

#endif  // LINKED_LIST_DETAIL_REQUIRE_CXX20_HPP_
