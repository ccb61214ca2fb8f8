# SPDX-License-Identifier: MIT
# Preprocesses LIST_UNIT, with FLAGS (a list), and STANDARD_UNIT with COMPILER
# (-std=c++20 -E, the list's headers in INCLUDE_DIR), and fails unless the
# first comes to at most PERCENT percent of the lines of the second. Line
# counts are exact for a compiler and library, so this cannot flap as a time
# would; bench/compile_cost.sh measures the times.
foreach(which LIST STANDARD)
  set(extra "")
  if(which STREQUAL LIST)
    set(extra ${FLAGS})
  endif()
  execute_process(COMMAND ${COMPILER} -std=c++20 -I${INCLUDE_DIR} ${extra} -E ${${which}_UNIT}
    RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot preprocess ${${which}_UNIT}:\n${errors}")
  endif()
  string(REGEX MATCHALL "\n" newlines "${text}")
  list(LENGTH newlines ${which}_lines)
endforeach()
get_filename_component(list_name ${LIST_UNIT} NAME)
get_filename_component(standard_name ${STANDARD_UNIT} NAME)
math(EXPR limit "${STANDARD_lines} * ${PERCENT} / 100")
string(REPLACE ";" " " flags "${FLAGS}")
set(counts "${list_name} preprocesses to ${LIST_lines} lines with ${flags}, ${standard_name} to ${STANDARD_lines}")
if(LIST_lines GREATER limit)
  message(FATAL_ERROR "more lines than ${PERCENT} percent: ${counts}")
endif()
message(STATUS "${counts}: at most ${PERCENT} percent of it")
