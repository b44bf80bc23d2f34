# Flags that make a build depend on its sources only, not on where or when it ran: no
# source or build folder in the object files or their debug information (both become ".",
# so a debugger started in the source folder finds the sources; the build folder's map is
# given last, as it wins where the build folder lies inside the sources), a build id (a
# digest of the contents; in a PE file its CodeView record) and no PE time stamp.
# SOURCE_DATE_EPOCH (scripts/dist.sh sets it to the commit's time) stands in for the time
# wherever a tool writes one.
add_compile_options(
  -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.
  -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  add_link_options(-Wl,--build-id=sha1 -Wl,--no-insert-timestamp)
else()
  add_link_options(-Wl,--build-id=sha1)
endif()
