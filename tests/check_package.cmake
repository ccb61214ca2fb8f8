# Checks what the package tests left in PACKAGE_DIR: an install of headers and
# package files only, and an add_subdirectory build of the list alone.
set(expected
  include/list/line_writer.hpp
  include/list/node.hpp
  include/list/text_form.hpp
  share/cmake/linked/linkedConfig.cmake
  share/cmake/linked/linkedConfigVersion.cmake
  share/cmake/linked/linkedTargets.cmake)
file(GLOB_RECURSE installed RELATIVE ${PACKAGE_DIR}/prefix ${PACKAGE_DIR}/prefix/*)
list(SORT installed)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed files:\n  ${installed}\nexpected:\n  ${expected}")
endif()

foreach(ours demo example tests bench)
  if(EXISTS ${PACKAGE_DIR}/add_subdirectory/linked/${ours})
    message(FATAL_ERROR "add_subdirectory built our ${ours} unasked")
  endif()
endforeach()
