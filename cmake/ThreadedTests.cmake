# Test programs registered with the ctest label "threaded" are collected so the
# ThreadSanitizer pass can build just them (target threaded_tests).
function(gtest_discover_tests target)
  _gtest_discover_tests(${target} ${ARGN})
  if("threaded" IN_LIST ARGN)
    set_property(GLOBAL APPEND PROPERTY VESSIK_THREADED_TESTS ${target})
  endif()
endfunction()
