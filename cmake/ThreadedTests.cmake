# How the test programs join ctest.
#
# Each GoogleTest program runs as a few shards (GoogleTest's own GTEST_TOTAL_SHARDS and
# GTEST_SHARD_INDEX), each shard one process running its share of the program's tests. A process
# of a sanitizer build costs about a second to start and to check for leaks at exit, so one
# process per test spent most of a test run starting processes. The tests do not depend on each
# other, so a shard passes exactly when its tests pass on their own; a failure's output names the
# test. VESSIK_TEST_SHARDS=0 registers every test as a ctest test of its own instead (for
# `ctest -R <test>`).
set(VESSIK_TEST_SHARDS 4 CACHE STRING "Processes per test program; 0: one ctest test per test")

# Test programs registered with the ctest label "threaded" are collected so the
# ThreadSanitizer pass can build just them (target threaded_tests).
function(gtest_discover_tests target)
  if(VESSIK_TEST_SHARDS GREATER 0)
    cmake_parse_arguments(arg "" "TEST_PREFIX;DISCOVERY_MODE;DISCOVERY_TIMEOUT" "PROPERTIES"
                          ${ARGN})
    math(EXPR last "${VESSIK_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      set(name "${target}/${shard}")
      add_test(NAME ${name} COMMAND ${target})
      set_tests_properties(
        ${name}
        PROPERTIES ENVIRONMENT "GTEST_TOTAL_SHARDS=${VESSIK_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}"
                   ${arg_PROPERTIES})
    endforeach()
  else()
    _gtest_discover_tests(${target} ${ARGN})
  endif()
  if("threaded" IN_LIST ARGN)
    set_property(GLOBAL APPEND PROPERTY VESSIK_THREADED_TESTS ${target})
  endif()
endfunction()
