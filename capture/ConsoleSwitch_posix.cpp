// Descriptor 1 alone is switched and restored.
#include "capture/CaptureIo.h"
#include "capture/ConsoleSwitch.h"

namespace corvane::capture {

int ConsoleSwitch::ConsoleDescriptor() { return 1; }

int ConsoleSwitch::SwitchedDescriptor() const { return 1; }

bool ConsoleSwitch::Save() {
    m_iSavedStdOut = g_captureIo.dup(1);
    return m_iSavedStdOut >= 0;
}

// A descriptor 1 that is not open for writing is no console (the process started without
// one, and the JVM may have reused the number for a file it reads): it is never switched.
bool ConsoleSwitch::Switch(int iFileFd) { return g_captureIo.consoleAcceptsWrites(1) && g_captureIo.dup2(iFileFd, 1) >= 0; }

void ConsoleSwitch::Restore() {
    // dup2 can fail transiently (EINTR, EBUSY while another thread opens a file).
    for (int iAttempt = 0; iAttempt < 3; ++iAttempt) {
        if (g_captureIo.dup2(m_iSavedStdOut, 1) != -1) return;
    }
}

void ConsoleSwitch::Close() {
    if (m_iSavedStdOut >= 0) g_captureIo.close(m_iSavedStdOut);
    m_iSavedStdOut = -1;
}

}  // namespace corvane::capture
