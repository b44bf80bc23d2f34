// Linux and Solaris: descriptor 1 alone is switched and restored.
#include <type_traits>

#include "capture/console/ConsoleSwitch.h"
#include "capture/file/CaptureIo.h"

namespace corvane::capture {

struct ConsoleSwitch::State {
    int iSavedStdOut = -1;  // the copy of descriptor 1
};
void ConsoleSwitch::Reset() {
    static_assert(sizeof(State) <= kStateBytes && std::is_trivially_destructible_v<State>);
    new (m_aState) State();
}

int ConsoleSwitch::ConsoleDescriptor() { return 1; }

int ConsoleSwitch::SwitchedDescriptor() const { return 1; }

bool ConsoleSwitch::Save() {
    state().iSavedStdOut = g_captureIo.dup(1);
    return state().iSavedStdOut >= 0;
}

// A descriptor 1 that is not open for writing is no console (the process started without
// one, and the JVM may have reused the number for a file it reads): it is never switched.
bool ConsoleSwitch::Switch(int iFileFd) {
    return g_captureIo.consoleAcceptsWrites(1) && g_captureIo.dup2(iFileFd, 1) >= 0;
}

void ConsoleSwitch::Restore() {
    // dup2 can fail transiently (EINTR, EBUSY while another thread opens a file).
    for (int iAttempt = 0; iAttempt < 3; ++iAttempt) {
        if (g_captureIo.dup2(state().iSavedStdOut, 1) != -1) return;
    }
}

void ConsoleSwitch::Close() {
    if (state().iSavedStdOut >= 0) g_captureIo.close(state().iSavedStdOut);
    state().iSavedStdOut = -1;
}

}  // namespace corvane::capture
