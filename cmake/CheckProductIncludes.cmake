# Fails when a file of the add-on's folders includes a stand-in `detail/` header or an operating
# system header, or uses a compiler's own builtins, attributes or pragmas: what ships must build
# against the real host's interfaces alone, with the compiler its add-ons are built with.
# Run as: cmake -DROOT=<source dir> -P CheckProductIncludes.cmake
set(product_folders json models net service loopback_server viewpoints bridge publishing
                    plugin/src resources)
set(refused_include
    "#[ \t]*include[ \t]*[<\"]([^>\"]*detail/[^>\"]*|sys/[^>\"]*|unistd\\.h|fcntl\\.h|dlfcn\\.h|spawn\\.h)[>\"]")
set(refused_compiler_specific "__builtin_|__attribute__|#[ \t]*pragma[ \t]+GCC")
set(found "")
set(found_specific "")
foreach(folder IN LISTS product_folders)
  file(GLOB_RECURSE sources ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.hpp ${ROOT}/${folder}/*.h
       ${ROOT}/${folder}/*.in)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH shown ${ROOT} ${source})
    file(STRINGS ${source} lines REGEX "${refused_include}")
    foreach(line IN LISTS lines)
      string(APPEND found "\n  ${shown}: ${line}")
    endforeach()
    file(STRINGS ${source} lines REGEX "${refused_compiler_specific}")
    foreach(line IN LISTS lines)
      string(APPEND found_specific "\n  ${shown}: ${line}")
    endforeach()
  endforeach()
endforeach()
# Both lists in one run, so that one run names every file to mend.
set(refusals "")
if(found)
  string(APPEND refusals "product files include stand-in or operating system headers:${found}\n")
endif()
if(found_specific)
  string(APPEND refusals
         "product files use compiler-specific builtins, attributes or pragmas:${found_specific}")
endif()
if(refusals)
  message(FATAL_ERROR "${refusals}")
endif()
