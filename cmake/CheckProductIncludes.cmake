# Fails when a file of the add-on's folders includes a stand-in `detail/` header or an operating
# system header: what ships must build against the real host's interfaces alone.
# Run as: cmake -DROOT=<source dir> -P CheckProductIncludes.cmake
set(product_folders json models net service loopback_server viewpoints bridge publishing
                    plugin/src resources)
set(refused_include
    "#[ \t]*include[ \t]*[<\"]([^>\"]*detail/[^>\"]*|sys/[^>\"]*|unistd\\.h|fcntl\\.h|dlfcn\\.h|spawn\\.h)[>\"]")
set(found "")
foreach(folder IN LISTS product_folders)
  file(GLOB_RECURSE sources ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.hpp ${ROOT}/${folder}/*.h
       ${ROOT}/${folder}/*.in)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "${refused_include}")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH shown ${ROOT} ${source})
      string(APPEND found "\n  ${shown}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "product files include stand-in or operating system headers:${found}")
endif()
