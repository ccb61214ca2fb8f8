# SPDX-License-Identifier: MIT
# Runs a debugger on PROGRAM, stopped in Inspect() and looking at its caller
# (or, with BREAK_TEXT, at the first line of SOURCE that holds BREAK_TEXT),
# and fails unless it prints what SESSION shows. SESSION is a transcript, a
# file or the block fenced ```KIND of a Markdown page: each line that starts
# with "(gdb) " or "(lldb) " is a command, the lines after it what the
# debugger prints, byte for byte but for addresses ("0x" and hex digits).
#   KIND gdb: gdb -batch -nx, with the printers of PRINTERS sourced and the
#     program's own copy left unloaded; without PRINTERS, that copy alone,
#     loaded from the program's .debug_gdb_scripts section, where exactly one
#     copy of debuggers/linked_gdb.py must be.
#   KIND lldb: lldb -b with no lldbinit, PRINTERS imported.
#   KIND natvis: gdb evaluates every expression of the .natvis file PRINTERS
#     on the program's objects (check_natvis.py); SESSION is not used.
# PLANT_FROM and PLANT_TO plant a fault: PRINTERS is used with the one
# replaced by the other, and must have held it. Prints "skipped: " and
# passes when the debugger is not installed.
if(KIND STREQUAL "lldb")
  find_program(debugger NAMES lldb-14 lldb NO_CACHE)
  set(package lldb-14)
else()
  find_program(debugger NAMES gdb NO_CACHE)
  set(package gdb)
endif()
if(NOT debugger)
  message("skipped: ${package} is not installed (Debian: ${package})")
  return()
endif()
file(MAKE_DIRECTORY ${BINARY_DIR})

if(PLANT_FROM)
  get_filename_component(name ${PRINTERS} NAME)
  file(READ ${PRINTERS} printers)
  string(REPLACE "${PLANT_FROM}" "${PLANT_TO}" planted "${printers}")
  if(planted STREQUAL printers)
    message(FATAL_ERROR "${PRINTERS} no longer holds `${PLANT_FROM}`: plant the fault anew")
  endif()
  set(PRINTERS ${BINARY_DIR}/planted/${name})
  file(WRITE ${PRINTERS} "${planted}")
endif()

if(BREAK_TEXT)
  file(STRINGS ${SOURCE} lines)
  set(line 0)
  foreach(text IN LISTS lines)
    math(EXPR line "${line} + 1")
    string(FIND "${text}" "${BREAK_TEXT}" found)
    if(NOT found EQUAL -1)
      break()
    endif()
  endforeach()
  if(found EQUAL -1)
    message(FATAL_ERROR "no line of ${SOURCE} holds `${BREAK_TEXT}`")
  endif()
  get_filename_component(source_name ${SOURCE} NAME)
  set(stop "${source_name}:${line}")
  set(up "")
else()
  set(stop Inspect)
  set(up up-silently)
endif()

# The transcript, and the commands in it.
if(SESSION MATCHES "\\.md$")
  file(READ ${SESSION} page)
  string(REGEX MATCH "\n```${KIND}\n(.*)" block "${page}")
  string(FIND "${CMAKE_MATCH_1}" "\n```" end)
  string(SUBSTRING "${CMAKE_MATCH_1}" 0 ${end} expected)
  string(APPEND expected "\n")
elseif(SESSION)
  file(READ ${SESSION} expected)
endif()
set(commands "")
if(SESSION)
  string(REGEX MATCHALL "(^|\n)\\(${KIND}\\) [^\n]*" commands "${expected}")
  list(TRANSFORM commands REPLACE "^\n?\\(${KIND}\\) " "")
  if(NOT commands)
    message(FATAL_ERROR "${SESSION} holds no (${KIND}) command")
  endif()
endif()

set(script ${BINARY_DIR}/commands)
if(KIND STREQUAL "lldb")
  # Debian's lldb-14 looks for its Python module where there is none when
  # the python3 on PATH is not the system's (llvm/llvm-project#55575).
  get_filename_component(real ${debugger} REALPATH)
  get_filename_component(bin ${real} DIRECTORY)
  file(GLOB python_dirs ${bin}/../lib/python3*/dist-packages)
  if(python_dirs AND NOT DEFINED ENV{PYTHONPATH})
    list(GET python_dirs 0 python_dir)
    set(ENV{PYTHONPATH} ${python_dir})
  endif()
  if(BREAK_TEXT)
    set(text "command script import ${PRINTERS}\nbreakpoint set -f ${source_name} -l ${line}\nrun\n")
  else()
    set(text "command script import ${PRINTERS}\nbreakpoint set -n Inspect\nrun\nup\n")
  endif()
  foreach(command IN LISTS commands)
    string(APPEND text "${command}\n")
  endforeach()
  file(WRITE ${script} "${text}")
  set(run ${debugger} -b -x -s ${script} ${PROGRAM})
else()
  set(text "set pagination off\nset width 0\nset confirm off\n")
  # gdb's own safe-path, which holds the standard library's printers and
  # no build directory: a program's copy of the printers is loaded only
  # when the test adds the program.
  set(options -batch -nx -iex "set auto-load safe-path $debugdir:$datadir/auto-load")
  if(PRINTERS AND NOT KIND STREQUAL "natvis")
    string(APPEND text "source ${PRINTERS}\n")
  elseif(NOT PRINTERS)
    list(APPEND options -iex "add-auto-load-safe-path ${PROGRAM}")
  endif()
  string(APPEND text "break ${stop}\nrun\n${up}\n")
  if(KIND STREQUAL "natvis")
    string(APPEND text "set $natvis = \"${PRINTERS}\"\n"
      "source ${CMAKE_CURRENT_LIST_DIR}/check_natvis.py\n")
  endif()
  foreach(command IN LISTS commands)
    string(APPEND text "echo (gdb) ${command}\\n\n${command}\n")
  endforeach()
  file(WRITE ${script} "${text}")
  set(run ${debugger} ${options} -x ${script} ${PROGRAM})
endif()

execute_process(COMMAND ${run} WORKING_DIRECTORY ${BINARY_DIR} RESULT_VARIABLE status
  OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${run} failed with status ${status}:\n${output}\n${errors}")
endif()

if(KIND STREQUAL "natvis")
  string(REGEX MATCH "natvis: [^\n]*" verdict "${output}")
  if(NOT verdict MATCHES "^natvis: checked [0-9]+ expressions$")
    message(FATAL_ERROR "${PRINTERS} does not resolve on the program:\n${verdict}\n${errors}")
  endif()
  message(STATUS "${verdict}")
  return()
endif()

if(NOT PRINTERS)
  # gdb finds a script of the same name once however often the section
  # holds it, so the copies are counted here: one entry, 4 (a Python
  # script inline), its name and a line feed, the script and a null byte.
  execute_process(COMMAND objcopy --dump-section .debug_gdb_scripts=${BINARY_DIR}/section.bin
    ${PROGRAM} ${BINARY_DIR}/program-copy RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objcopy cannot read the program's .debug_gdb_scripts:\n${errors}")
  endif()
  file(READ ${BINARY_DIR}/section.bin section HEX)
  file(READ ${CMAKE_CURRENT_LIST_DIR}/../../debuggers/linked_gdb.py script HEX)
  set(name "gdb.inlined-script.linked\n")
  string(HEX "${name}" name)
  if(NOT section STREQUAL "04${name}${script}00")
    string(LENGTH "${section}" length)
    math(EXPR length "${length} / 2")
    message(FATAL_ERROR "the program's .debug_gdb_scripts (${length} bytes) is not one copy of "
      "debuggers/linked_gdb.py")
  endif()
endif()

# From the first command of the session on.
string(REGEX MATCH "\\(${KIND}\\) [^\n]*" first "${expected}")
string(FIND "${output}" "${first}" start)
if(start EQUAL -1)
  message(FATAL_ERROR "the debugger never reached `${first}`:\n${output}\n${errors}")
endif()
string(SUBSTRING "${output}" ${start} -1 output)
string(REGEX REPLACE "0x[0-9a-f]+" "0x?" masked "${output}")
string(REGEX REPLACE "0x[0-9a-f]+" "0x?" expected "${expected}")
if(NOT masked STREQUAL expected)
  file(WRITE ${BINARY_DIR}/printed.txt "${output}")
  message(FATAL_ERROR "${KIND} printed other than ${SESSION} shows, addresses aside "
    "(all of it is in ${BINARY_DIR}/printed.txt):\n${output}\n${errors}")
endif()
