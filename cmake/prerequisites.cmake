# SPDX-License-Identifier: MIT
# What the tests and benchmarks need beyond CMake and a compiler. Each is
# declared once, where it is looked for, with the Debian package that brings
# it:
#
#   find_package(Boost)
#   linked_prerequisite(Boost FOUND Boost_FOUND BY "find_package(Boost)" DEBIAN libboost-dev
#     FOR "the Boost tests")
#   linked_prerequisite(gdb ON_PATH DEBIAN gdb FOR "the gdb printer tests")
#
# At the end of the configure every declaration is written to
# prerequisites.txt in the build tree, which ./test.sh reads to install what
# is missing, and the test `prerequisites` is added, which fails naming
# whatever is missing.

# Declares a prerequisite called NAME, needed by what FOR names:
# - FOUND <variable> BY <how>: configure has looked for it (as BY says, for
#   a user to whom the Debian package means nothing) and the variable is true
#   if it was found;
# - ON_PATH: a program that the tests start by name through PATH. It is
#   looked for on PATH alone, as the tests find it (CMake's own search also
#   looks off PATH), now and again as the tests run, which catches one
#   removed since. Sets linked_found_<NAME> to its path, or to NOTFOUND.
# DEBIAN is the package that brings it on Debian and Ubuntu; without one,
# WHERE says where it comes from.
function(linked_prerequisite name)
  cmake_parse_arguments(PARSE_ARGV 1 arg ON_PATH "FOUND;BY;DEBIAN;WHERE;FOR" "")
  if(NOT arg_FOR OR (NOT arg_DEBIAN AND NOT arg_WHERE))
    message(FATAL_ERROR "linked_prerequisite(${name}) needs FOR, and DEBIAN or WHERE")
  endif()
  if(arg_ON_PATH)
    find_program(linked_found_${name} ${name} NO_CACHE NO_DEFAULT_PATH PATHS ENV PATH)
    set(found ${linked_found_${name}})
    set(linked_found_${name} ${found} PARENT_SCOPE)
    set(arg_BY "${name} on PATH")
  elseif(DEFINED arg_FOUND AND DEFINED arg_BY)
    set(found ${${arg_FOUND}})
  else()
    message(FATAL_ERROR "linked_prerequisite(${name}) needs ON_PATH, or FOUND and BY")
  endif()
  if(found)
    set(status found)
  else()
    set(status missing)
  endif()
  set_property(GLOBAL APPEND PROPERTY linked_prerequisites ${name})
  set_property(GLOBAL PROPERTY linked_prerequisite_${name}_status ${status})
  foreach(field IN ITEMS ON_PATH BY DEBIAN WHERE FOR)
    set_property(GLOBAL PROPERTY linked_prerequisite_${name}_${field} "${arg_${field}}")
  endforeach()
endfunction()

# Writes prerequisites.txt, warns of what is missing and adds the test
# `prerequisites`: called once every directory has declared its own.
function(linked_write_prerequisites)
  get_property(names GLOBAL PROPERTY linked_prerequisites)
  set(table "# status\tDebian package\tname\thow it is found\twhat needs it\n")
  set(missing_texts "")
  set(programs "")
  foreach(name IN LISTS names)
    foreach(field IN ITEMS status ON_PATH BY DEBIAN WHERE FOR)
      get_property(${field} GLOBAL PROPERTY linked_prerequisite_${name}_${field})
    endforeach()
    string(APPEND table "${status}\t${DEBIAN}\t${name}\t${BY}\t${FOR}\n")
    set(where_from "${WHERE}")
    if(DEBIAN)
      set(where_from "Debian: ${DEBIAN}")
    endif()
    set(what ${name})
    if(ON_PATH)
      set(what "${name} on PATH")
    endif()
    if(status STREQUAL "missing")
      list(APPEND missing_texts "${what} (${where_from}), for ${FOR}")
    elseif(ON_PATH)
      list(APPEND programs ${name} "${where_from}")
    endif()
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/prerequisites.txt "${table}")

  if(missing_texts)
    list(JOIN missing_texts "; " text)
    message(WARNING "Missing: ${text}. What needs them is left out or skipped, and ctest fails "
      "until they are installed; the list and the demo build without them. ./test.sh installs "
      "them on Debian and Ubuntu.")
  endif()
  if(LINKED_BUILD_TESTS)
    # Fails, naming each, while anything is missing: what configure did not
    # find, and each program not on PATH as the tests run.
    add_test(NAME prerequisites COMMAND ${CMAKE_COMMAND} "-DMISSING=${missing_texts}"
      "-DPROGRAMS=${programs}" -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tests/cmake/check_prerequisites.cmake)
  endif()
endfunction()
cmake_language(DEFER CALL linked_write_prerequisites)
