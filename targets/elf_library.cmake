# corvane_link_elf_library(<target> <file name> <export map>): links the shared library
# <target> as the ELF object <file name> in the build folder, named so inside itself, exporting
# only the names <export map> lists, refusing undefined symbols, with the C++ runtime linked in
# statically (a JVM process brings no libstdc++ of its own).
function(corvane_link_elf_library target file map)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${file} PREFIX "" SUFFIX "" NO_SONAME ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  if(CMAKE_SYSTEM_NAME STREQUAL "SunOS")
    # Solaris ld: -h names the object, -M takes the map file. libc.so.1 is linked by the driver.
    target_link_options(${target} PRIVATE
      -Wl,-h,${file} -Wl,-M,${map} -Wl,-z,defs
      -static-libstdc++ -static-libgcc)
  else()
    target_link_options(${target} PRIVATE
      -Wl,-soname,${file} -Wl,--version-script=${map}
      -Wl,-z,defs -Wl,--as-needed -static-libstdc++ -static-libgcc)
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()
