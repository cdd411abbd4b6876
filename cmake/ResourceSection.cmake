# The stand-in's resource compiler. A Windows module carries its resources in its resource
# section, from which the host reads them when it loads the module; here the linked module gets
# its resource description (JSON) as the ELF section .rsrc, which the stand-in's loader reads
# (host/Host/detail/ModuleResources.hpp). Editing the description links the module again.
function(vessik_add_resource_section target description)
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "objcopy is needed to give ${target} its resource section")
  endif()
  add_custom_command(
    TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --add-section .rsrc=${description} $<TARGET_FILE:${target}>
    VERBATIM)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${description})
endfunction()
