# SPDX-License-Identifier: MIT
# Builds SOURCE (tests/compile/one_definition.cpp) with COMPILER, a g++, as four units
# that differ in LINKED_NO_POSIX_WRITE=1 and -fno-exceptions, and main, in
# BINARY_DIR, and links them into one program, all with -flto -Wodr -Werror:
# link-time optimisation compares the layout of every class that two units
# define, and -Wodr reports each class whose definitions differ. Fails
# unless every step succeeds, and then runs the program, which must print
# the same dump from each unit.
file(MAKE_DIRECTORY ${BINARY_DIR})
set(flags -std=c++20 -flto -Wodr -Werror -I${INCLUDE_DIR})

function(build name)
  execute_process(COMMAND ${COMPILER} ${flags} ${ARGN} -c ${SOURCE} -o ${BINARY_DIR}/${name}.o
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "building ${name} failed:\n${output}")
  endif()
endfunction()

build(PosixWithExceptions -DLINKED_UNIT=PosixWithExceptions)
build(PosixWithoutExceptions -DLINKED_UNIT=PosixWithoutExceptions -fno-exceptions)
build(StdioWithExceptions -DLINKED_UNIT=StdioWithExceptions -DLINKED_NO_POSIX_WRITE=1)
build(StdioWithoutExceptions -DLINKED_UNIT=StdioWithoutExceptions -DLINKED_NO_POSIX_WRITE=1
  -fno-exceptions)
build(main)

set(objects "")
foreach(name main PosixWithExceptions PosixWithoutExceptions StdioWithExceptions
    StdioWithoutExceptions)
  list(APPEND objects ${BINARY_DIR}/${name}.o)
endforeach()
set(program ${BINARY_DIR}/one_definition)
execute_process(COMMAND ${COMPILER} ${flags} ${objects} -o ${program}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "linking the four units failed:\n${output}")
endif()

execute_process(COMMAND ${program} RESULT_VARIABLE status OUTPUT_VARIABLE output)
string(REGEX REPLACE "0x[0-9a-f]+" "0x?" output "${output}")
set(dump "{1 0x?}\n{2 <nil>}\n{text <nil>}\n{(3) <nil>}\n{(3) <nil>}\n")
string(REPEAT "${dump}" 4 expected)
if(NOT status EQUAL 0 OR NOT output STREQUAL expected)
  message(FATAL_ERROR "the program ended with ${status} and printed:\n${output}")
endif()
