# SPDX-License-Identifier: MIT
# Builds SOURCE_DIR (the example, with its meson.build) into BINARY_DIR with
# MESON and NINJA against the package in PREFIX, which Meson finds through
# PKG_CONFIG alone, then runs the program as check_example.cmake does. CXX,
# when given, is the compiler; without it (a 32-bit or cross build, for which
# Meson would need a cross file) Meson picks one for this machine, which
# checks the same files, the package being the same on every architecture.
set(ENV{PKG_CONFIG_PATH} ${PREFIX}/share/pkgconfig)
set(ENV{PKG_CONFIG} ${PKG_CONFIG})
set(ENV{NINJA} ${NINJA})
if(CXX)
  set(ENV{CXX} ${CXX})
else()
  message(STATUS "No compiler given: Meson builds the example for this machine with its own "
    "choice of compiler")
endif()
file(REMOVE_RECURSE ${BINARY_DIR})
foreach(step "setup;${BINARY_DIR};${SOURCE_DIR}" "compile;-C;${BINARY_DIR}")
  execute_process(COMMAND ${MESON} ${step} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN step " " step)
    message(FATAL_ERROR "meson ${step} failed")
  endif()
endforeach()
set(PROGRAM ${BINARY_DIR}/strings)
include(${CMAKE_CURRENT_LIST_DIR}/check_example.cmake)
