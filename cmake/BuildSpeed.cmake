# What makes a build from scratch quicker without changing what is built or tested.
#
# lld links the many test programs of the sanitizer builds several times faster than the
# default linker (the objects carry much debug information); it is used when the compiler can
# use it (scripts/setup installs it).
include(CheckLinkerFlag)
option(VESSIK_LLD "Link with lld when the compiler can use it" ON)
if(VESSIK_LLD)
  check_linker_flag(CXX "-fuse-ld=lld" VESSIK_HAVE_LLD)
  if(VESSIK_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# The sanitizer builds keep the debug information their reports need (functions, files and
# lines) and leave out the types and variables a debugger would show: less to compile, write and
# link. The debug preset keeps everything, and so does a sanitizer build configured with
# -DVESSIK_LEAN_DEBUG_INFO=OFF (for a debugger).
option(VESSIK_LEAN_DEBUG_INFO "Sanitizer builds: debug information for reports only" ON)
if((VESSIK_SANITIZE OR VESSIK_TSAN) AND VESSIK_LEAN_DEBUG_INFO)
  add_compile_options(-g1)
endif()

# The sanitizer builds compile each target's files in groups of eight (a unity build), so the
# large headers most files share (Boost.Asio and Beast, RapidJSON, the host's) are read once per
# group rather than once per file. Names local to a file stay distinct across its group; a file
# that cannot share a unit says so in its folder's CMakeLists.txt (SKIP_UNITY_BUILD_INCLUSION).
# The debug and release presets compile every file alone, and so does the Windows check.
option(VESSIK_UNITY_BUILD "Sanitizer builds: compile each target's files in groups" ON)
if((VESSIK_SANITIZE OR VESSIK_TSAN) AND VESSIK_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  # GCC takes the files of a unit for headers and warns that a type of one file's anonymous
  # namespace is used by a class of that file; within the unit it is still that file's own.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-subobject-linkage)
  endif()
endif()
