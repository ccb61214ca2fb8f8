# SPDX-License-Identifier: MIT
# Runs the sample PROGRAM, through EMULATOR when one is given, and fails
# unless it exits with status 0 and, when EXPECTED names a file, prints
# exactly its text, byte for byte but for the addresses ("0x" and hex
# digits), which differ from run to run.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} OUTPUT_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "exit status ${status}, not 0; it printed:\n${output}")
endif()
if(EXPECTED)
  file(READ ${EXPECTED} expected)
  string(REGEX REPLACE "0x[0-9a-f]+" "0x?" masked "${output}")
  string(REGEX REPLACE "0x[0-9a-f]+" "0x?" expected "${expected}")
  if(NOT masked STREQUAL expected)
    message(FATAL_ERROR "it printed:\n${output}\nnot, addresses aside:\n${expected}")
  endif()
endif()
