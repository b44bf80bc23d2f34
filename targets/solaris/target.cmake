# Solaris SPARC: libCorvane.sparc.so, built twice under the same name: SPARC V9 (64-bit)
# and SPARC V8+ (32-bit). The toolchain file picks the word size:
#   on Solaris:   gcc-sparcv9.toolchain.cmake, gcc-sparcv8plus.toolchain.cmake
#   emulated:     sparc64-emulated.toolchain.cmake, sparc32-emulated.toolchain.cmake
#                 (Linux cross compiler, the same code, types, word size and byte order;
#                 tests run under qemu-user)
include(${CMAKE_CURRENT_LIST_DIR}/sources.cmake)
set(CORVANE_JNI_INCLUDES ${JAVA_INCLUDE_PATH} ${JAVA_INCLUDE_PATH2})
set(CORVANE_DEFINES CORVANE_SOLARIS)
set(CORVANE_EXPORT_TOOL nm)
set(CORVANE_SOURCES ${CORVANE_SOLARIS_SOURCES})
set(CORVANE_TEST_ONLY_SOURCES "")
# This build's own unit tests (under tests/unit/), beside those every build runs.
set(CORVANE_UNIT_TESTS SolarisBuildTest.cpp StackDumpGeneratedTest.cpp)

include(${CMAKE_SOURCE_DIR}/targets/elf_library.cmake)
function(corvane_finish_library target)
  corvane_link_elf_library(${target} libCorvane.sparc.so ${CMAKE_SOURCE_DIR}/targets/solaris/Corvane.map)
endfunction()
