# The virtual threads a capture adds after the JVM's print (capture/virtual/): the same sources
# and unit tests (under tests/unit/) on every build; the walk's thread is each platform's own
# (capture/virtual/AttachedThread_<platform>.cpp, listed by the POSIX and Windows sources).
set(CORVANE_VIRTUAL_THREAD_SOURCES
  capture/virtual/AttachedThread.cpp
  capture/virtual/ContainerWalk.cpp
  capture/virtual/EntryText.cpp
  capture/virtual/IdSet.cpp
  capture/virtual/PrintAccount.cpp
  capture/virtual/Utf16Text.cpp
  capture/virtual/VirtualThreadSignal.cpp
  capture/virtual/WithVirtualThreads.cpp
)
set(CORVANE_VIRTUAL_THREAD_UNIT_TESTS
  virtual/EntryTextTest.cpp virtual/IdSetTest.cpp virtual/PrintAccountTest.cpp virtual/Utf16TextTest.cpp virtual/WithVirtualThreadsTest.cpp)
