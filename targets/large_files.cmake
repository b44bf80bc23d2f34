# Every 32-bit build (linux-i386, macos-i386, solaris-sparc32, and the real macOS i386 and
# Solaris SPARC V8+ toolchains) uses the large-file interfaces: with 32-bit off_t and ino_t,
# fstat and stat of the capture file fail with EOVERFLOW for a file whose size or inode number
# does not fit 32 bits (common on large XFS file systems), which turns a good capture into a
# failure text. The JDK builds its own 32-bit ports so too. On 64-bit builds the types are
# 64-bit already. On macOS the define is ignored: off_t is always 64-bit there, and ino_t is
# with the 64-bit inode variant of stat, the default from deployment target 10.6 on (the real
# toolchain sets 10.7). tests/unit/LargeFileTest.cpp checks the widths in every build.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_compile_definitions(_FILE_OFFSET_BITS=64)
endif()
