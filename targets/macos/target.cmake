# macOS on 32-bit Intel: libCorvane.jnilib. The full set of natives, the Mach sampler.
#   on macOS:   apple-i386.toolchain.cmake (clang, -arch i386, the system's Mach headers)
#   emulated:   i686-emulated.toolchain.cmake (Linux i686 cross compiler: the same code,
#               types and exported set as an ELF object, built against our Mach stand-in;
#               tests run under qemu-i386)
set(CORVANE_JNI_INCLUDES ${JAVA_INCLUDE_PATH} ${JAVA_INCLUDE_PATH2})
set(CORVANE_DEFINES CORVANE_MACOS)
set(CORVANE_EXPORT_TOOL nm)
include(${CMAKE_SOURCE_DIR}/targets/posix_sources.cmake)
set(CORVANE_SOURCES ${CORVANE_POSIX_SOURCES} ${CORVANE_FULL_SET_SOURCES}
  capture/file/AtCalls_macos.cpp
  capture/console/ConsoleSwitch_macos.cpp
  capture/file/NamelessFileRefused.cpp
  capture/console/NoWriterWait.cpp
  metrics/CpuUsage_macos.cpp
)
if(APPLE)
  list(APPEND CORVANE_SOURCES capture/file/DirectoryPath_macos.cpp)
else()
  # Away from macOS the Mach calls come from our stand-in, which tests script, and a
  # directory descriptor's path from another (there is no F_GETPATH).
  list(APPEND CORVANE_SOURCES jni/macos/MachHostStandIn.cpp jni/macos/DirectoryPathStandIn.cpp)
endif()
set(CORVANE_TEST_ONLY_SOURCES "")
# This build's own unit tests (under tests/unit/), beside those every build runs.
set(CORVANE_UNIT_TESTS ${CORVANE_FULL_SET_UNIT_TESTS}
  CpuUsageMacosTest.cpp MacosBuildTest.cpp ConsoleSwitchMacosTest.cpp)

include(${CMAKE_SOURCE_DIR}/targets/elf_library.cmake)
function(corvane_finish_library target)
  if(APPLE)
    # ld64: only the listed names are exported (C names with their leading underscore);
    # undefined symbols are errors. The JVM's JVM_DumpAllStacks is looked up at run time.
    set(exports ${CMAKE_SOURCE_DIR}/targets/macos/Corvane.exports)
    set_target_properties(${target} PROPERTIES
      OUTPUT_NAME Corvane PREFIX "lib" SUFFIX ".jnilib"
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    target_link_options(${target} PRIVATE
      -Wl,-exported_symbols_list,${exports} -Wl,-undefined,error)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${exports})
    set(import_tool nm-macho)
  else()
    corvane_link_elf_library(${target} libCorvane.jnilib ${CMAKE_SOURCE_DIR}/targets/macos/Corvane.map)
    set(import_tool nm)
  endif()
  # What releases from 10.7 to 10.9 lack is never imported, only looked up at run time.
  add_test(NAME imports.macos
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/exports/check_absent_imports.sh ${import_tool}
                   $<TARGET_FILE:${target}> ${CMAKE_SOURCE_DIR}/tests/exports/macos-run-time.txt)
endfunction()
