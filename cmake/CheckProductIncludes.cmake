# Fails when a file of the add-on's folders includes a stand-in `detail/` header or a POSIX or
# Linux system header, or uses a compiler's own builtins, attributes or pragmas: what ships must
# build against the real host's interfaces alone, with the compiler its add-ons are built with.
# The system headers refused are those the Windows build cannot have: every header under sys/,
# netinet/, arpa/, net/ and linux/, and the POSIX names below (<signal.h> too: the add-on runs
# inside the host's process and has no business with its signals). Standard C and C++ headers
# and Windows' own pass; a Windows call goes through the stand-in's `host/Windows/` interfaces.
# Run as: cmake -DROOT=<source dir> -P CheckProductIncludes.cmake
set(product_folders json models net service loopback_server viewpoints bridge publishing
                    plugin/src resources)
set(posix_headers
    "(sys|netinet|arpa|net|linux)/[^>\"]*|(unistd|fcntl|dlfcn|spawn|pthread|signal|dirent|poll|netdb|termios|pwd|grp|semaphore|sched|syslog|libgen|glob|fnmatch|strings|ifaddrs|aio|mqueue|wordexp|utmp|ucontext|execinfo)\\.h"
)
set(refused_include
    "#[ \t]*include[ \t]*[<\"]([^>\"]*detail/[^>\"]*|${posix_headers})[>\"]")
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
  string(APPEND refusals "product files include stand-in or POSIX system headers:${found}\n")
endif()
if(found_specific)
  string(APPEND refusals
         "product files use compiler-specific builtins, attributes or pragmas:${found_specific}")
endif()
if(refusals)
  message(FATAL_ERROR "${refusals}")
endif()
