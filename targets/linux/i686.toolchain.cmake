# The Linux library for 32-bit x86 (preset linux-i386, a build for tests, not a deliverable):
# the i686 cross compiler, the ILP32 types of Debian's i386 port. The unit tests are linked
# -static and run under qemu-i386 (the preset sets the emulator); the library is loaded by
# Debian's i386 JDK 17 (tests/jvm/run-junit.sh, JVM kind 17i386).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
# Floating point in SSE registers, in IEEE doubles as every deliverable computes (x86-64,
# macOS i386, SPARC): the x87 unit that i686 uses by default keeps 80-bit intermediates and
# truncates some figures differently (201 ticks at 100 Hz: 2010 ms, not 2009).
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
