# SPDX-License-Identifier: MIT
# Builds SOURCE (the example) into BINARY_DIR as a Makefile user would: the
# compiler CXX with CXX_FLAGS, -std=c++20, and `pkg-config --cflags linked`
# alone, pkg-config (PKG_CONFIG) pointed at PREFIX's package only, into a
# program named strings and SUFFIX (.exe on Windows). Checks the version it
# reports against VERSION, then runs the program as check_example.cmake
# does, which NEWLINE is passed on to.
set(ENV{PKG_CONFIG_PATH} ${PREFIX}/share/pkgconfig)
foreach(query modversion cflags)
  execute_process(COMMAND ${PKG_CONFIG} --${query} linked
    OUTPUT_VARIABLE ${query} OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "pkg-config --${query} linked failed")
  endif()
endforeach()
if(NOT modversion STREQUAL VERSION)
  message(FATAL_ERROR "pkg-config gives version ${modversion}, not ${VERSION}")
endif()
# A -std flag there would override a user's newer standard.
if(cflags MATCHES "-std")
  message(FATAL_ERROR "pkg-config's flags set a language standard: ${cflags}")
endif()
message(STATUS "pkg-config --cflags linked: ${cflags}")

separate_arguments(cflags UNIX_COMMAND "${cflags}")
separate_arguments(flags UNIX_COMMAND "${CXX_FLAGS}")
file(REMOVE_RECURSE ${BINARY_DIR})
file(MAKE_DIRECTORY ${BINARY_DIR})
execute_process(
  COMMAND ${CXX} ${flags} -std=c++20 ${cflags} ${SOURCE} -o ${BINARY_DIR}/strings${SUFFIX}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the example does not build with pkg-config's flags")
endif()
set(PROGRAM ${BINARY_DIR}/strings${SUFFIX})
include(${CMAKE_CURRENT_LIST_DIR}/check_example.cmake)
