# SPDX-License-Identifier: MIT
# Builds every ```cpp block of a Markdown page as a program of its own against
# the list, held to our warnings, and runs it as a test; where a ```text block
# follows it, with nothing but blank lines between, the program must print
# exactly that text, addresses aside. So the samples in the README and docs/
# stay true. A sample that includes a standard header this toolchain lacks
# (libc++ 14 has no <memory_resource>) is skipped, and says so.

include(CheckIncludeFileCXX)

# Where check_sample.cmake is, known as this file is included: inside the
# function below, CMAKE_CURRENT_LIST_DIR is the caller's.
set(linked_doc_samples_dir ${CMAKE_CURRENT_LIST_DIR})

# Adds the samples of `page` as tests named sample.<page name>.<n>.
function(linked_add_doc_samples page)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page})
  get_filename_component(name ${page} NAME_WE)
  string(TOLOWER ${name} name)
  file(READ ${page} rest)
  set(open "```cpp\n")
  set(close "\n```\n")
  set(count 0)
  while(TRUE)
    string(FIND "${rest}" "${open}" start)
    if(start EQUAL -1)
      break()
    endif()
    string(LENGTH "${open}" skip)
    math(EXPR start "${start} + ${skip}")
    string(SUBSTRING "${rest}" ${start} -1 rest)
    string(FIND "${rest}" "${close}" end)
    string(SUBSTRING "${rest}" 0 ${end} code)
    math(EXPR after "${end} + 5")
    string(SUBSTRING "${rest}" ${after} -1 rest)
    math(EXPR count "${count} + 1")
    set(test sample.${name}.${count})

    # The output it must print, if a text block comes next.
    set(expected_file "")
    string(REGEX MATCH "^\n*```text\n" text_open "${rest}")
    if(text_open)
      string(LENGTH "${text_open}" skip)
      string(SUBSTRING "${rest}" ${skip} -1 text)
      string(FIND "${text}" "${close}" end)
      string(SUBSTRING "${text}" 0 ${end} expected)
      set(expected_file ${CMAKE_CURRENT_BINARY_DIR}/samples/${name}_${count}.txt)
      file(WRITE ${expected_file} "${expected}\n")
    endif()

    set(missing "")
    string(REGEX MATCHALL "#include <[^>]+>" includes "${code}")
    foreach(include IN LISTS includes)
      string(REGEX REPLACE "#include <([^>]+)>" "\\1" header "${include}")
      string(MAKE_C_IDENTIFIER "LINKED_HAS_${header}" found)
      check_include_file_cxx(${header} ${found})
      if(NOT ${found})
        list(APPEND missing "<${header}>")
      endif()
    endforeach()
    if(missing)
      add_test(NAME ${test} COMMAND ${CMAKE_COMMAND} -E echo
        "skipped: this toolchain has no ${missing}")
      set_tests_properties(${test} PROPERTIES SKIP_REGULAR_EXPRESSION "skipped: ")
      continue()
    endif()

    set(source ${CMAKE_CURRENT_BINARY_DIR}/samples/${name}_${count}.cpp)
    file(WRITE ${source} "${code}\n")
    add_executable(${test} ${source})
    target_link_libraries(${test} PRIVATE linked::list linked_warnings)
    add_test(NAME ${test}
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${test}> -DEXPECTED=${expected_file}
        "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -P ${linked_doc_samples_dir}/check_sample.cmake)
    # Samples may write files; they do it here.
    set_tests_properties(${test} PROPERTIES WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/samples)
  endwhile()
endfunction()
