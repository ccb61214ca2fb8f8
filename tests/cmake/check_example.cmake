# SPDX-License-Identifier: MIT
# Runs the example program PROGRAM, through EMULATOR when one is given (a
# command line as a list), and fails unless it exits with status 0 having
# printed exactly its chain and the position of "world". The chain's lines
# end in a line feed alone, wherever the program runs; the last line is the
# program's own std::cout text, which ends in NEWLINE: LF, or CRLF where C's
# text mode writes "\r\n" for "\n" (Windows).
# A program still running after two minutes is killed and fails the test.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} OUTPUT_FILE ${PROGRAM}.out RESULT_VARIABLE status
  TIMEOUT 120)
if(status MATCHES "timeout")
  message(FATAL_ERROR "${PROGRAM} was still running: given up after 120 s and killed")
endif()
# Both execute_process's OUTPUT_VARIABLE and file(READ) drop the "\r" of
# each "\r\n", so the carriage returns are found in the bytes: none, or the
# one that ends the last line in "\r\n" where NEWLINE is CRLF.
file(READ ${PROGRAM}.out output)
file(READ ${PROGRAM}.out hex HEX)
string(REGEX MATCHALL ".." bytes "${hex}")
list(FILTER bytes INCLUDE REGEX "^0d$")
list(LENGTH bytes carriage_returns)
if(NEWLINE STREQUAL "CRLF")
  set(expected 1)
  set(ending "0d0a$")
else()
  set(expected 0)
  set(ending "0a$")
endif()
if(NOT carriage_returns EQUAL expected OR NOT hex MATCHES "${ending}")
  message(FATAL_ERROR "${carriage_returns} carriage returns, not ${expected}: the list's lines end "
    "in a line feed alone, and the last line in NEWLINE (${NEWLINE}). The output, each \"\\r\\n\" "
    "shown as a line feed:\n${output}")
endif()
if(NOT output MATCHES
    "^{hello 0x[0-9a-f]+}\n{wide 0x[0-9a-f]+}\n{world <nil>}\n\"world\" is at position 2\n$")
  message(FATAL_ERROR "unexpected output:\n${output}")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "exit status ${status}, not 0")
endif()
