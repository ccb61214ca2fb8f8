# SPDX-License-Identifier: MIT
# Fails, naming each, unless nothing is missing: MISSING, what configure did
# not find (cmake/prerequisites.cmake), and each program of PROGRAMS (pairs
# of a name and where it comes from) that is not on PATH now, where the tests
# look for it.
set(missing ${MISSING})
set(programs ${PROGRAMS})
while(programs)
  list(POP_FRONT programs program where_from)
  find_program(found ${program} NO_CACHE NO_DEFAULT_PATH PATHS ENV PATH)
  if(NOT found)
    list(APPEND missing "${program} on PATH (${where_from})")
  endif()
endwhile()
if(missing)
  list(JOIN missing "; " missing)
  message(FATAL_ERROR "Missing: ${missing}. What needs them was left out or skipped: install "
    "them (./test.sh does, on Debian and Ubuntu) and configure again to build and run every test.")
endif()
