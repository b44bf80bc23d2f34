// Windows: descriptor 1 of the C runtime the JVM prints through is switched and restored,
// with that runtime's own functions (our own runtime has a descriptor table of its own,
// and switching it would capture nothing).
//
// A runtime that rebinds descriptor 1 closes the handle the descriptor held. That handle
// is the process's standard output: other runtimes' descriptor 1 and Java's
// FileDescriptor.out write through the very same handle value, and closing it would lose
// their output for good (and let a later file reuse the value). So the handle is protected
// from closing while the runtime rebinds the descriptor, and the switch is refused when it
// cannot be protected.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <type_traits>

#include "bridge/JvmRuntime_windows.h"
#include "capture/console/ConsoleSwitch.h"
#include "capture/file/CaptureIo.h"

namespace corvane::capture {

struct ConsoleSwitch::State {
    jvm::CrtDescriptors sCrt{};      // the JVM's runtime, whose descriptor 1 is switched
    int iSavedStdOut = -1;           // its copy of descriptor 1
    HANDLE hConsole = nullptr;       // the handle descriptor 1 had before the switch
    DWORD dwConsoleFlags = 0;        // with its original flags
    bool bProtected = false;         // while it is protected from closing
    HANDLE hStdOutBefore = nullptr;  // the process's standard output before the switch
};

namespace {

bool IsHandle(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// A descriptor of the JVM's runtime on a copy of the capture file's handle (the file was
// opened by this library's runtime), binary, so the JVM's bytes land in the file as written;
// -1 when none can be made.
int FileDescriptorForTheJvm(const jvm::CrtDescriptors& sCrt, int iFileFd) {
    const auto hFile = reinterpret_cast<HANDLE>(::_get_osfhandle(iFileFd));
    HANDLE hCopy = nullptr;
    if (!IsHandle(hFile) ||
        !DuplicateHandle(GetCurrentProcess(), hFile, GetCurrentProcess(), &hCopy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        return -1;
    }
    const int iJvmFd = sCrt.openOsHandle(reinterpret_cast<std::intptr_t>(hCopy), _O_BINARY);
    if (iJvmFd < 0) CloseHandle(hCopy);
    return iJvmFd;
}

// Protects the console's handle from being closed while descriptor 1 is rebound; false when
// it cannot be protected (then the console must not be switched).
bool ProtectConsole(ConsoleSwitch::State& s) {
    s.hStdOutBefore = GetStdHandle(STD_OUTPUT_HANDLE);
    s.hConsole = reinterpret_cast<HANDLE>(s.sCrt.getOsHandle(1));
    s.bProtected = false;
    if (!IsHandle(s.hConsole)) return true;  // no handle to lose
    if (!GetHandleInformation(s.hConsole, &s.dwConsoleFlags) ||
        !SetHandleInformation(s.hConsole, HANDLE_FLAG_PROTECT_FROM_CLOSE, HANDLE_FLAG_PROTECT_FROM_CLOSE)) {
        return false;
    }
    s.bProtected = true;
    return true;
}

// Lifts the close protection of the console's handle and gives the process its standard
// output handle back (the runtime pointed it at each handle it bound to descriptor 1).
void GiveBackConsole(ConsoleSwitch::State& s) {
    if (s.bProtected) {
        SetHandleInformation(s.hConsole, HANDLE_FLAG_PROTECT_FROM_CLOSE, s.dwConsoleFlags & HANDLE_FLAG_PROTECT_FROM_CLOSE);
        s.bProtected = false;
    }
    if (s.hStdOutBefore != nullptr) SetStdHandle(STD_OUTPUT_HANDLE, s.hStdOutBefore);
}

}  // namespace

void ConsoleSwitch::Reset() {
    static_assert(sizeof(State) <= kStateBytes && std::is_trivially_destructible_v<State>);
    new (m_aState) State();
}

int ConsoleSwitch::ConsoleDescriptor() { return 1; }

int ConsoleSwitch::SwitchedDescriptor() const { return 1; }

bool ConsoleSwitch::Save() {
    State& s = state();
    s.sCrt = jvm::JvmRuntime();
    s.sCrt.flushAll();  // what the JVM's runtime holds buffered goes to the console
    s.iSavedStdOut = s.sCrt.dup(1);
    return s.iSavedStdOut >= 0;
}

bool ConsoleSwitch::Switch(int iFileFd) {
    State& s = state();
    if (!g_captureIo.consoleAcceptsWrites(1)) return false;  // no console: never switched
    const int iJvmFd = FileDescriptorForTheJvm(s.sCrt, iFileFd);
    if (iJvmFd < 0) return false;
    if (!ProtectConsole(s)) {
        s.sCrt.close(iJvmFd);
        return false;
    }
    const int iResult = s.sCrt.dup2(iJvmFd, 1);
    s.sCrt.close(iJvmFd);
    if (iResult < 0) GiveBackConsole(s);
    return iResult >= 0;
}

void ConsoleSwitch::Restore() {
    State& s = state();
    if (s.iSavedStdOut >= 0) {
        s.sCrt.flushAll();
        for (int iAttempt = 0; iAttempt < 3; ++iAttempt) {
            if (s.sCrt.dup2(s.iSavedStdOut, 1) != -1) break;
        }
    }
    GiveBackConsole(s);
}

void ConsoleSwitch::Close() {
    State& s = state();
    if (s.iSavedStdOut >= 0) s.sCrt.close(s.iSavedStdOut);
    s.iSavedStdOut = -1;
}

}  // namespace corvane::capture
