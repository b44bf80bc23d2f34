# Linux x86-64: Corvane.so.0 (also its shared-object name).
set(CORVANE_JNI_INCLUDES ${JAVA_INCLUDE_PATH} ${JAVA_INCLUDE_PATH2})
set(CORVANE_DEFINES CORVANE_LINUX)
set(CORVANE_EXPORT_TOOL nm)
include(${CMAKE_SOURCE_DIR}/targets/posix_sources.cmake)
set(CORVANE_SOURCES ${CORVANE_POSIX_SOURCES} ${CORVANE_FULL_SET_SOURCES}
  capture/file/AtCallsLinked.cpp
  capture/console/ConsoleSwitchOfStdout.cpp
  capture/file/NamelessFile_linux.cpp
  capture/console/WriterWait_linux.cpp
  metrics/CpuUsage_linux.cpp
  metrics/ProcStat.cpp
)
# Compiled into the unit tests only: the capture entry of the Solaris builds, and the
# Windows performance-data walk (platform-neutral code, tested on every build).
set(CORVANE_TEST_ONLY_SOURCES capture/StackDumpGenerated.cpp metrics/windows/PerfDataWalk.cpp)
# This build's own unit tests (under tests/unit/), beside those every build runs.
set(CORVANE_UNIT_TESTS ${CORVANE_FULL_SET_UNIT_TESTS}
  CaptureTest.cpp CpuUsageLinuxTest.cpp ModifiedUtf8Test.cpp PerfDataWalkTest.cpp ProcStatTest.cpp
  StackDumpGeneratedTest.cpp ThreadPrintWriterTest.cpp WriterWaitTest.cpp)

include(${CMAKE_SOURCE_DIR}/targets/elf_library.cmake)
function(corvane_finish_library target)
  corvane_link_elf_library(${target} Corvane.so.0 ${CMAKE_SOURCE_DIR}/targets/linux/Corvane.map)
endfunction()
