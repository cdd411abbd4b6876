# Our own code builds with warnings as errors; third-party headers are system headers.
function(vessik_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
                                           -Wno-missing-field-initializers)
  # GCC 12 reports false -Wrestrict hits inside std::string at -O2 and above.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  # RapidJSON's member iterators declare == and != as non-const members taking the other
  # iterator kind, which C++20's reversed comparisons make ambiguous in Clang's eyes; the
  # comparison is the one meant.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -Wno-ambiguous-reversed-operator)
  endif()
endfunction()
