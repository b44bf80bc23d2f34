// An input stream over a descriptor the caller holds, read through the OS seam (g_captureIo.read),
// so that a file the JVM wrote can be parsed as a stream on every build.
#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <streambuf>

namespace corvane::capture {

// Reads the descriptor from where it stands, 64 KiB at a time. The buffer is allocated at the
// first read, without throwing: when it cannot be had, or a read fails, the stream ends there
// and Failed() says so. The descriptor stays the caller's.
class DescriptorStreamBuf : public std::streambuf {
public:
    static constexpr std::size_t kBufferSize = std::size_t{64} * 1024;

    explicit DescriptorStreamBuf(int iFd) : m_iFd(iFd) {}
    bool Failed() const { return m_bFailed; }

protected:
    int_type underflow() override;

private:
    int m_iFd;
    bool m_bFailed = false;
    std::unique_ptr<char[]> m_pBuffer;
};

// std::istream over a DescriptorStreamBuf (the buffer is a base so that it is made first).
class DescriptorStream : private DescriptorStreamBuf, public std::istream {
public:
    explicit DescriptorStream(int iFd) : DescriptorStreamBuf(iFd), std::istream(this) {}
    using DescriptorStreamBuf::Failed;
};

}  // namespace corvane::capture
