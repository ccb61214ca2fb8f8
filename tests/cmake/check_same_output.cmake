# SPDX-License-Identifier: MIT
# Runs PROGRAM and REFERENCE and fails unless both exit with status 0 and
# print the same bytes but for the addresses ("0x" and hex digits), which
# differ from run to run.
foreach(which PROGRAM REFERENCE)
  execute_process(COMMAND ${${which}} OUTPUT_VARIABLE output RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${${which}}: exit status ${status}, not 0")
  endif()
  string(REGEX REPLACE "0x[0-9a-f]+" "0x?" ${which}_output "${output}")
endforeach()
if(NOT PROGRAM_output STREQUAL REFERENCE_output)
  message(FATAL_ERROR "${PROGRAM} printed:\n${PROGRAM_output}\n${REFERENCE} printed:\n${REFERENCE_output}")
endif()
