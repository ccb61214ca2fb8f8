# SPDX-License-Identifier: MIT
# Writes list/detail/gdb_printers.hpp, which puts debuggers/linked_gdb.py
# into every ELF program that includes the list, from linked_gdb.py. Run it
# after changing linked_gdb.py:
#     cmake -P debuggers/embed_gdb_printers.cmake
# With -DCHECK=ON it writes nothing, and fails unless the header is what it
# would write (the test debuggers.gdb_printers_embedded). PRINTERS and HEADER
# name other files than the repository's.
get_filename_component(root ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
if(NOT PRINTERS)
  set(PRINTERS ${root}/debuggers/linked_gdb.py)
endif()
if(NOT HEADER)
  set(HEADER ${root}/list/detail/gdb_printers.hpp)
endif()

file(READ ${PRINTERS} script)
if(script MATCHES "[^\n -~]")
  message(FATAL_ERROR "${PRINTERS} holds a character other than printable ASCII and line feeds")
endif()
# Each line of the script becomes an .ascii line of the assembler, which
# takes a backslash and a double quote escaped.
string(REPLACE "\\" "\\\\" script "${script}")
string(REPLACE "\"" "\\\"" script "${script}")
string(REGEX REPLACE "\n$" "" script "${script}")
string(REPLACE "\n" "\\n\"\n.ascii \"" script "${script}")
set(directives ".ascii \"${script}\\n\"")
string(REGEX MATCH "[^\n]{101,}" long "${directives}")
if(long)
  message(FATAL_ERROR "a line of ${PRINTERS} is too long for a line of the header:\n${long}")
endif()

file(READ ${CMAKE_CURRENT_LIST_DIR}/gdb_printers.hpp.in template)
string(REPLACE "@DIRECTIVES@" "${directives}" header "${template}")
if(CHECK)
  file(READ ${HEADER} committed)
  if(NOT committed STREQUAL header)
    message(FATAL_ERROR "${HEADER} does not hold ${PRINTERS} as it is: run "
      "`cmake -P debuggers/embed_gdb_printers.cmake`")
  endif()
else()
  file(WRITE ${HEADER} "${header}")
endif()
