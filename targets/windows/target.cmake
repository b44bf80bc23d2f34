# Windows x86-64: Corvane-windows-x86_64.dll, a MinGW-w64 cross build (see toolchain.cmake).
# JNI: the JDK's jni.h in place, with our own jni/windows/jni_md.h.
set(CORVANE_JNI_INCLUDES ${CMAKE_SOURCE_DIR}/jni/windows ${JAVA_INCLUDE_PATH})
enable_language(RC)  # the version resource (windres, CMAKE_RC_COMPILER of the toolchain)
set(CORVANE_DEFINES CORVANE_WINDOWS WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
set(CORVANE_EXPORT_TOOL objdump-pe)
include(${CMAKE_SOURCE_DIR}/targets/virtual_sources.cmake)
set(CORVANE_SOURCES
  bridge/Corvane_windows.cpp
  bridge/GcSwitch.cpp
  bridge/JdkLibrary_windows.cpp
  bridge/JvmHost.cpp
  bridge/JvmHost_windows.cpp
  bridge/JvmRuntime_windows.cpp
  bridge/SharedEntries.cpp
  bridge/SendTimeout_windows.cpp
  bridge/WinSeam_windows.cpp
  capture/Capture.cpp
  capture/file/CaptureFile_windows.cpp
  capture/file/CaptureInDirectory_windows.cpp
  capture/file/CaptureIo_windows.cpp
  capture/file/CapturePath_windows.cpp
  capture/console/ConsoleSwitch_windows.cpp
  capture/console/ConsoleText.cpp
  capture/console/Flush_windows.cpp
  capture/ModifiedUtf8.cpp
  capture/file/OwnerOnly_windows.cpp
  capture/StackDumpPath.cpp
  capture/virtual/AttachedThread_windows.cpp
  ${CORVANE_VIRTUAL_THREAD_SOURCES}
  capture/console/NoWriterWait.cpp
  metrics/Globals.cpp
  metrics/windows/CpuUsage_windows.cpp
  metrics/windows/PerfDataReader.cpp
  metrics/windows/PerfDataWalk.cpp
  metrics/windows/ProcessMetrics_windows.cpp
  metrics/windows/SystemCpu_windows.cpp
)
set(CORVANE_TEST_ONLY_SOURCES)
# This build's unit tests (under tests/unit/): its own in windows/, run under Wine.
set(CORVANE_UNIT_TESTS
  JniUtilTest.cpp
  PerfDataWalkTest.cpp
  ${CORVANE_VIRTUAL_THREAD_UNIT_TESTS}
  windows/CapturePathWindowsTest.cpp
  windows/CaptureWindowsTest.cpp
  windows/CpuUsageWindowsTest.cpp
  windows/LoadHooksWindowsTest.cpp
  windows/PerfDataReaderTest.cpp
  windows/ProcessMetricsWindowsTest.cpp
  windows/SendTimeoutWindowsTest.cpp
)

function(corvane_finish_library target)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME Corvane-windows-x86_64 PREFIX "" SUFFIX ".dll"
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  configure_file(${CMAKE_SOURCE_DIR}/targets/windows/Corvane.rc.in
                 ${CMAKE_BINARY_DIR}/generated/Corvane.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/targets/windows/Corvane.def
                                   ${CMAKE_BINARY_DIR}/generated/Corvane.rc)
  target_link_libraries(${target} PRIVATE ws2_32 advapi32)
  target_link_options(${target} PRIVATE -static -Wl,--no-undefined)
  # Only the DLL itself: no import library or .def beside it.
  set_target_properties(${target} PROPERTIES ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  # The import table: exactly the system libraries and the C runtime.
  add_test(NAME imports.windows
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/exports/check_exports.sh objdump-pe-imports
                   $<TARGET_FILE:${target}> ${CMAKE_SOURCE_DIR}/tests/exports/windows-imports.txt)
endfunction()
