# SPDX-License-Identifier: MIT
# Checks what the package tests left in PACKAGE_DIR: in PREFIX, when there are
# install rules, every header of SOURCE_DIR/list under include/linked/, the
# CMake and pkg-config package files, the license and the debuggers' views
# (debuggers/), nothing else; and add_subdirectory and FetchContent builds of
# the list alone.
if(PREFIX)
  file(GLOB_RECURSE headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/list/*.hpp)
  list(TRANSFORM headers PREPEND include/linked/)
  set(expected ${headers}
    share/cmake/linked/linkedConfig.cmake
    share/cmake/linked/linkedConfigVersion.cmake
    share/cmake/linked/linkedTargets.cmake
    share/doc/linked/LICENSE
    share/linked/linked.natvis
    share/linked/linked_gdb.py
    share/linked/linked_lldb.py
    share/pkgconfig/linked.pc)
  list(SORT expected)
  file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
  list(SORT installed)
  if(NOT installed STREQUAL expected)
    message(FATAL_ERROR "installed files:\n  ${installed}\nexpected:\n  ${expected}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE_DIR}/LICENSE
    ${PREFIX}/share/doc/linked/LICENSE RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "the installed LICENSE is not the repository's")
  endif()
endif()

foreach(how add_subdirectory/linked fetch_content/_deps/linked-build)
  foreach(ours demo example tests bench)
    if(EXISTS ${PACKAGE_DIR}/${how}/${ours})
      message(FATAL_ERROR "${how} built our ${ours} unasked")
    endif()
  endforeach()
endforeach()
