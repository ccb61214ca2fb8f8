# SPDX-License-Identifier: MIT
# Fails unless test preset PRESET, as the CMakePresets.json in SOURCE_DIR
# defines it, runs what it promises on its build in BUILD_DIR:
# - it has a timeout, so that a hung test ends;
# - its only filter is a name exclusion, and `ctest --preset PRESET -N` lists
#   exactly the tests of the build (`ctest --test-dir BUILD_DIR -N`) less
#   those that exclusion matches;
# - it leaves out package tests alone, as docs/toolchains.md says of every
#   test preset, and nothing at all with WHOLE set (release, which the
#   README's test command runs as "every test").
# Counts and names come from the presets and the build, never from here, so
# a test added or a filter changed on purpose needs no change here, while a
# filter widened by mistake fails.
# A preset's value is its own or else the first found, depth first, among
# the presets it inherits from, in their order, as CMake resolves them.
file(READ ${SOURCE_DIR}/CMakePresets.json presets)
string(JSON preset_count LENGTH "${presets}" testPresets)
math(EXPR last_preset "${preset_count} - 1")

# Sets `out` to the value at the keys that follow `name`, in test preset
# `name` or the presets it inherits from; to NOTFOUND where none has it.
function(preset_value out name)
  set(index "")
  foreach(candidate RANGE ${last_preset})
    string(JSON found GET "${presets}" testPresets ${candidate} name)
    if(found STREQUAL name)
      set(index ${candidate})
      break()
    endif()
  endforeach()
  if(index STREQUAL "")
    message(FATAL_ERROR "no test preset ${name} in ${SOURCE_DIR}/CMakePresets.json")
  endif()
  string(JSON value ERROR_VARIABLE absent GET "${presets}" testPresets ${index} ${ARGN})
  if(NOT absent)
    set(${out} "${value}" PARENT_SCOPE)
    return()
  endif()
  string(JSON kind ERROR_VARIABLE absent TYPE "${presets}" testPresets ${index} inherits)
  set(parents "")
  if(kind STREQUAL "STRING")
    string(JSON parents GET "${presets}" testPresets ${index} inherits)
  elseif(kind STREQUAL "ARRAY")
    string(JSON parent_count LENGTH "${presets}" testPresets ${index} inherits)
    math(EXPR last_parent "${parent_count} - 1")
    foreach(parent_index RANGE ${last_parent})
      string(JSON parent GET "${presets}" testPresets ${index} inherits ${parent_index})
      list(APPEND parents ${parent})
    endforeach()
  endif()
  foreach(parent IN LISTS parents)
    preset_value(value ${parent} ${ARGN})
    if(NOT value STREQUAL "NOTFOUND")
      set(${out} "${value}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} NOTFOUND PARENT_SCOPE)
endfunction()

# Sets `out` to the names of the tests that `ctest ARGN -N` lists from SOURCE_DIR.
function(listed_tests out)
  execute_process(COMMAND ${CMAKE_CTEST_COMMAND} ${ARGN} -N WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "ctest ${ARGN} -N failed:\n${output}")
  endif()
  string(REGEX MATCHALL "Test +#[0-9]+: [^\n]+" lines "${output}")
  list(TRANSFORM lines REPLACE "^Test +#[0-9]+: " "")
  set(${out} ${lines} PARENT_SCOPE)
endfunction()

preset_value(timeout ${PRESET} execution timeout)
if(timeout STREQUAL "NOTFOUND" OR NOT timeout GREATER 0)
  message(FATAL_ERROR "test preset ${PRESET} has no timeout: a hung test would hold CI until "
    "its own limit")
endif()

foreach(filter "include" "exclude;label" "exclude;fixtures")
  preset_value(value ${PRESET} filter ${filter})
  if(NOT value STREQUAL "NOTFOUND")
    list(JOIN filter "." filter)
    message(FATAL_ERROR "test preset ${PRESET} filters by filter.${filter}, which this check "
      "does not read: leave tests out by filter.exclude.name alone")
  endif()
endforeach()
preset_value(exclude ${PRESET} filter exclude name)

listed_tests(every_test --test-dir ${BUILD_DIR})
listed_tests(run --preset ${PRESET})
if(NOT every_test)
  message(FATAL_ERROR "no tests in ${BUILD_DIR}")
endif()
set(expected ${every_test})
set(left_out "")
if(NOT exclude STREQUAL "NOTFOUND")
  set(left_out ${every_test})
  list(FILTER expected EXCLUDE REGEX "${exclude}")
  list(FILTER left_out INCLUDE REGEX "${exclude}")
endif()
if(NOT run STREQUAL expected)
  message(FATAL_ERROR "test preset ${PRESET} runs:\n  ${run}\nnot what its name filter "
    "(${exclude}) leaves of the build's tests:\n  ${expected}")
endif()
set(not_package ${left_out})
list(FILTER not_package EXCLUDE REGEX "^package\\.")
if(not_package)
  message(FATAL_ERROR "test preset ${PRESET} leaves out tests other than package tests: "
    "${not_package}")
endif()
if(WHOLE AND left_out)
  list(LENGTH left_out count)
  message(FATAL_ERROR "test preset ${PRESET} must run every test, and leaves out ${count}: "
    "${left_out}")
endif()
list(LENGTH run count)
list(LENGTH left_out left_out_count)
message(STATUS "test preset ${PRESET}: ${count} tests, leaving out ${left_out_count}; "
  "timeout ${timeout} s")
