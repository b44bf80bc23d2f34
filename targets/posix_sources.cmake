# Sources every POSIX build (Linux, macOS, Solaris) shares: the load hook and process-wide
# values, the JVM services, the capture with its directory and the virtual threads it adds, and
# the process metrics. Each build's target.cmake adds its own back-ends;
# CORVANE_FULL_SET_SOURCES are the natives of the full set that the Solaris set lacks or
# answers with 0 (Linux and macOS), tested by CORVANE_FULL_SET_UNIT_TESTS (under tests/unit/).
include(${CMAKE_CURRENT_LIST_DIR}/virtual_sources.cmake)
set(CORVANE_POSIX_SOURCES
  bridge/Corvane_posix.cpp
  bridge/JdkLibrary_posix.cpp
  bridge/JvmHost.cpp
  bridge/JvmHost_posix.cpp
  bridge/PosixSeam_posix.cpp
  bridge/SharedEntries.cpp
  capture/Capture.cpp
  capture/file/CaptureFile_posix.cpp
  capture/file/CaptureInDirectory_posix.cpp
  capture/file/CaptureIo_posix.cpp
  capture/console/ConsoleText.cpp
  capture/console/Flush_posix.cpp
  capture/ModifiedUtf8.cpp
  capture/StackDumpPath.cpp
  capture/virtual/AttachedThread_posix.cpp
  ${CORVANE_VIRTUAL_THREAD_SOURCES}
  metrics/ProcessMetrics_posix.cpp
)
set(CORVANE_FULL_SET_SOURCES
  bridge/GcSwitch.cpp
  bridge/SendTimeout_posix.cpp
  metrics/Globals.cpp
  metrics/SystemCpuFromSampler.cpp
  metrics/TimeAsPercent.cpp
)
set(CORVANE_FULL_SET_UNIT_TESTS FullSetTest.cpp GcSwitchTest.cpp TimeAsPercentTest.cpp)
