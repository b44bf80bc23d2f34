// macOS: the console descriptor switched is 2, and only when that fails, 1. Each switched
// descriptor is restored from its own copy, and both copies are closed.
#include <type_traits>

#include "capture/console/ConsoleSwitch.h"
#include "capture/file/CaptureIo.h"

namespace corvane::capture {

struct ConsoleSwitch::State {
    int iSavedStdOut = -1;  // the copy of descriptor 1
    int iSavedStdErr = -1;  // the copy of descriptor 2
    int iSwitchedFd = -1;   // which of the two was switched
};
void ConsoleSwitch::Reset() {
    static_assert(sizeof(State) <= kStateBytes && std::is_trivially_destructible_v<State>);
    new (m_aState) State();
}

// The JVM this build serves prints its thread dumps to descriptor 2; so do the stacks of a
// failed capture.
int ConsoleSwitch::ConsoleDescriptor() { return 2; }

int ConsoleSwitch::SwitchedDescriptor() const { return state().iSwitchedFd; }

bool ConsoleSwitch::Save() {
    // A missing copy of descriptor 2 only rules out switching it; descriptor 1's copy is
    // the one the capture cannot do without.
    state().iSavedStdErr = g_captureIo.dup(2);
    state().iSavedStdOut = g_captureIo.dup(1);
    return state().iSavedStdOut >= 0;
}

bool ConsoleSwitch::Switch(int iFileFd) {
    // A descriptor that is not open for writing is no console: it is never switched.
    if (state().iSavedStdErr >= 0 && g_captureIo.consoleAcceptsWrites(2) && g_captureIo.dup2(iFileFd, 2) >= 0) {
        state().iSwitchedFd = 2;
        return true;
    }
    if (g_captureIo.consoleAcceptsWrites(1) && g_captureIo.dup2(iFileFd, 1) >= 0) {
        state().iSwitchedFd = 1;
        return true;
    }
    return false;
}

void ConsoleSwitch::Restore() {
    if (state().iSwitchedFd < 0) return;
    const int iCopy = state().iSwitchedFd == 2 ? state().iSavedStdErr : state().iSavedStdOut;
    // dup2 can fail transiently (EINTR, EBUSY while another thread opens a file).
    for (int iAttempt = 0; iAttempt < 3; ++iAttempt) {
        if (g_captureIo.dup2(iCopy, state().iSwitchedFd) != -1) break;
    }
    state().iSwitchedFd = -1;
}

void ConsoleSwitch::Close() {
    if (state().iSavedStdOut >= 0) g_captureIo.close(state().iSavedStdOut);
    if (state().iSavedStdErr >= 0) g_captureIo.close(state().iSavedStdErr);
    state().iSavedStdOut = -1;
    state().iSavedStdErr = -1;
}

}  // namespace corvane::capture
