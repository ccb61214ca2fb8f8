# Checks what the package tests left in PACKAGE_DIR: in PREFIX, when there are
# install rules, every header of SOURCE_DIR/list under include/linked/ and the
# package files, nothing else; and an add_subdirectory build of the list alone.
if(PREFIX)
  file(GLOB headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/list/*.hpp)
  list(TRANSFORM headers PREPEND include/linked/)
  set(expected ${headers}
    share/cmake/linked/linkedConfig.cmake
    share/cmake/linked/linkedConfigVersion.cmake
    share/cmake/linked/linkedTargets.cmake)
  list(SORT expected)
  file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
  list(SORT installed)
  if(NOT installed STREQUAL expected)
    message(FATAL_ERROR "installed files:\n  ${installed}\nexpected:\n  ${expected}")
  endif()
endif()

foreach(ours demo example tests bench)
  if(EXISTS ${PACKAGE_DIR}/add_subdirectory/linked/${ours})
    message(FATAL_ERROR "add_subdirectory built our ${ours} unasked")
  endif()
endforeach()
