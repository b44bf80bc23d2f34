#include "capture/DescriptorStream.h"

#include <cerrno>
#include <new>

#include "capture/CaptureIo.h"

namespace corvane::capture {

DescriptorStreamBuf::int_type DescriptorStreamBuf::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (m_bFailed) return traits_type::eof();
    if (!m_pBuffer) {
        m_pBuffer.reset(new (std::nothrow) char[kBufferSize]);
        if (!m_pBuffer) {
            m_bFailed = true;
            return traits_type::eof();
        }
    }
    for (;;) {
        const long iGot = g_captureIo.read(m_iFd, m_pBuffer.get(), kBufferSize);
        if (iGot < 0 && errno == EINTR) continue;
        if (iGot < 0) m_bFailed = true;
        if (iGot <= 0) return traits_type::eof();
        setg(m_pBuffer.get(), m_pBuffer.get(), m_pBuffer.get() + iGot);
        return traits_type::to_int_type(*gptr());
    }
}

}  // namespace corvane::capture
