# SPDX-License-Identifier: MIT
# 32-bit x86 Linux, built on an x86-64 one with g++ -m32 (Debian:
# g++-multilib), or with clang++ when CMAKE_CXX_COMPILER names it, and run
# under qemu-i386 (Debian: qemu-user), so that the tests run on a kernel
# built without 32-bit support too.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER g++)
endif()
# clang reads the target; gcc ignores it and goes by -m32 alone. C is set up
# too, for the C that GoogleTest's project enables.
set(CMAKE_CXX_COMPILER_TARGET i686-linux-gnu)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_C_COMPILER_TARGET i686-linux-gnu)
set(CMAKE_C_FLAGS_INIT -m32)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386)
