# SPDX-License-Identifier: MIT
# Compiles SOURCE with COMPILER, its FLAGS and EXTRA_FLAGS (lists) and the
# list's headers in INCLUDE_DIR, and fails unless the compiler rejects it
# with EXPECTED (plain text, not a pattern) within the first 10 lines of what
# it prints: the sentence that says what to do must come before anything
# else. With ONE_ERROR set, it must also be the only error.
execute_process(COMMAND ${COMPILER} ${FLAGS} ${EXTRA_FLAGS} -I${INCLUDE_DIR} -fsyntax-only ${SOURCE}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(status EQUAL 0)
  message(FATAL_ERROR "${SOURCE} compiled, but must not")
endif()
set(head "")
set(rest "${output}")
foreach(line RANGE 1 10)
  string(FIND "${rest}" "\n" end)
  if(end EQUAL -1)
    string(APPEND head "${rest}")
    break()
  endif()
  math(EXPR next "${end} + 1")
  string(SUBSTRING "${rest}" 0 ${next} first)
  string(SUBSTRING "${rest}" ${next} -1 rest)
  string(APPEND head "${first}")
endforeach()
string(FIND "${head}" "${EXPECTED}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "the first 10 lines of the error do not say \"${EXPECTED}\":\n${output}")
endif()
if(ONE_ERROR)
  string(REGEX MATCHALL "error:" errors "${output}")
  list(LENGTH errors count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${count} errors, not one:\n${output}")
  endif()
endif()
