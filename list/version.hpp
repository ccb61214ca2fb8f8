// SPDX-License-Identifier: MIT
// The list's version, set here alone: CMakeLists.txt reads it for the CMake
// and pkg-config packages, and CHANGELOG.md says what each version added.
// Macros only, so that any compile can read them, C++20 or not.
#ifndef LINKED_LIST_VERSION_HPP_
#define LINKED_LIST_VERSION_HPP_

#define LINKED_VERSION_MAJOR 2
#define LINKED_VERSION_MINOR 0
#define LINKED_VERSION_PATCH 0

// One number that orders versions: 20000 for 2.0.0. The minor and patch
// numbers stay below 100.
#define LINKED_VERSION \
  (LINKED_VERSION_MAJOR * 10000 + LINKED_VERSION_MINOR * 100 + LINKED_VERSION_PATCH)

#endif  // LINKED_LIST_VERSION_HPP_
