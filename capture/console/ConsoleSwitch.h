// Pointing the console descriptor at the capture file and back: only for JVMs that print their
// thread dump nowhere but to their console. Each platform keeps its own state, defined in its
// ConsoleSwitch_<platform>.cpp.
#pragma once

#include <cstddef>
#include <new>

namespace corvane::capture {

class ConsoleSwitch {
public:
    ConsoleSwitch() { Reset(); }
    ~ConsoleSwitch() { Close(); }
    ConsoleSwitch(const ConsoleSwitch&) = delete;
    ConsoleSwitch& operator=(const ConsoleSwitch&) = delete;

    // The descriptor the JVM's console output goes to when nothing is switched: where the
    // stacks are printed when a capture fails.
    static int ConsoleDescriptor();
    // The descriptor now pointed at the capture file (after a successful Switch).
    int SwitchedDescriptor() const;

    // Keeps a copy of the console descriptor; false when it cannot be copied.
    bool Save();
    // Points the console descriptor at iFileFd; false when it cannot be switched (a console
    // descriptor that is not open for writing is never switched).
    bool Switch(int iFileFd);
    // Points the console descriptor back at its copy (up to three attempts).
    void Restore();
    // Closes the copies.
    void Close();

    // The platform's own, complete only in its ConsoleSwitch_<platform>.cpp; trivially
    // destructible (Close gives back what it holds).
    struct State;

private:
    // Puts the platform's state in its first values.
    void Reset();
    static constexpr std::size_t kStateBytes = 160;
    // Templates, so that they are compiled only where State is complete.
    template <typename S = State>
    S& state() {
        return *std::launder(reinterpret_cast<S*>(m_aState));
    }
    template <typename S = State>
    const S& state() const {
        return *std::launder(reinterpret_cast<const S*>(m_aState));
    }
    alignas(std::max_align_t) unsigned char m_aState[kStateBytes];
};

}  // namespace corvane::capture
