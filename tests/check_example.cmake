# SPDX-License-Identifier: MIT
# Runs the example program PROGRAM, through EMULATOR when one is given (a
# command line as a list), and fails unless it exits with status 0 having
# printed exactly its chain and the position of "world".
execute_process(COMMAND ${EMULATOR} ${PROGRAM} OUTPUT_VARIABLE output RESULT_VARIABLE status)
if(NOT output MATCHES
    "^{hello 0x[0-9a-f]+}\n{wide 0x[0-9a-f]+}\n{world <nil>}\n\"world\" is at position 2\n$")
  message(FATAL_ERROR "unexpected output:\n${output}")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "exit status ${status}, not 0")
endif()
