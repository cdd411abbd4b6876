# The third-party headers the add-on includes (Boost, RapidJSON, OpenSSL), taken from the build
# machine through a folder of links so that no other header of the Linux machine is found by the
# Windows compiler. OpenSSL's two configuration headers live in Debian's multiarch folder.
# Sets `third_party` to the folder.
set(third_party ${CMAKE_CURRENT_BINARY_DIR}/third-party)
set(multiarch /usr/include/x86_64-linux-gnu/openssl)
file(REMOVE_RECURSE ${third_party})
file(MAKE_DIRECTORY ${third_party}/openssl)
foreach(library boost rapidjson)
  if(NOT IS_DIRECTORY /usr/include/${library})
    message(FATAL_ERROR "the ${library} headers are missing (/usr/include/${library})")
  endif()
  file(CREATE_LINK /usr/include/${library} ${third_party}/${library} SYMBOLIC)
endforeach()
file(GLOB openssl_headers /usr/include/openssl/*.h ${multiarch}/opensslconf.h
     ${multiarch}/configuration.h)
foreach(header IN LISTS openssl_headers)
  get_filename_component(name ${header} NAME)
  file(CREATE_LINK ${header} ${third_party}/openssl/${name} SYMBOLIC)
endforeach()
