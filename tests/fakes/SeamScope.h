// Puts a seam table (the capture's I/O, the POSIX process figures, the Windows calls) back as it
// was when a test that changed entries ends:
//   SeamScope<corvane::capture::CaptureIo, corvane::capture::g_captureIo> seam;
#pragma once

namespace corvane::test {

template <typename Table, Table& rTable>
class SeamScope {
public:
    SeamScope() : m_saved(rTable) {}
    ~SeamScope() { rTable = m_saved; }
    SeamScope(const SeamScope&) = delete;
    SeamScope& operator=(const SeamScope&) = delete;

private:
    Table m_saved;
};

}  // namespace corvane::test
