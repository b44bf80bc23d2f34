// A stand-in for a JVM that prints its thread dump only to its console (JVM_DumpAllStacks,
// no management interface): each print writes a set text to a set descriptor (where that
// JVM prints) and is counted. The real exports are put back when the scope ends.
#pragma once

#include <string>

#include "bridge/JvmHost_testing.h"
#include "tests/fakes/Descriptors.h"

namespace corvane::test {

class ScriptedDump {
public:
    explicit ScriptedDump(std::string text, int iFd = 1) : m_saved(jvm::g_jvmExports) {
        s_text = std::move(text);
        s_iFd = iFd;
        s_iCalls = 0;
        s_bFirstEmpty = false;
        jvm::g_jvmExports = [] { return jvm::JvmExports{nullptr, &Print}; };
    }
    ~ScriptedDump() { jvm::g_jvmExports = m_saved; }
    ScriptedDump(const ScriptedDump&) = delete;
    ScriptedDump& operator=(const ScriptedDump&) = delete;

    // The first print writes nothing (a JVM whose dump never reaches the descriptor).
    void FirstPrintEmpty() { s_bFirstEmpty = true; }
    int calls() const { return s_iCalls; }
    const std::string& text() const { return s_text; }

private:
    static void JNICALL Print(JNIEnv* /*pEnv*/, jclass /*unused*/) {
        ++s_iCalls;
        if (s_iCalls == 1 && s_bFirstEmpty) return;
        WriteWhole(s_iFd, s_text.data(), s_text.size());
    }

    jvm::JvmExports (*m_saved)();
    static inline std::string s_text;
    static inline int s_iFd = 1;
    static inline int s_iCalls = 0;
    static inline bool s_bFirstEmpty = false;
};

}  // namespace corvane::test
