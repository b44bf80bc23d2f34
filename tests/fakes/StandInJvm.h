// A stand-in for the JVM's exports, installed for the length of a scope:
// - a management table of a chosen layout, whose diagnostic-command executor answers a set
//   text to "Thread.print" (or null, or throws), and records the commands it was given;
// - JVM_DumpAllStacks, which writes a set text to a set descriptor (the JVM's console);
// - the JDK's own management library (OfferJdkLibrary), whose JNI_OnLoad binds (or refuses)
//   and whose executor answers "Thread.print" as the table's does, recording its commands apart.
// By default there is no management table, no JDK library, and the print of all stacks is there.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bridge/JvmHost_testing.h"
#include "tests/fakes/Descriptors.h"
#include "tests/fakes/FakeJni.h"

namespace corvane::test {

class StandInJvm {
public:
    enum class Executor { kText, kNull, kThrow };

    enum class Library { kAbsent, kBinds, kRefuses };

    explicit StandInJvm(FakeEnv* pEnv)
        : m_saved(jvm::g_jvmExports), m_savedRelease(jvm::g_jvmRelease), m_savedLibrary(jvm::g_jdkLibrary) {
        s_pEnv = pEnv;
        s_jiAnswered = 0;
        s_bDump = true;
        s_bManagement = true;
        s_dumpText.clear();
        s_iDumpFd = 1;
        s_iDumps = 0;
        s_printText.clear();
        s_executor = Executor::kText;
        s_commands.clear();
        s_onPrint = nullptr;
        s_onDump = nullptr;
        s_iTrapCalls = 0;
        s_library = Library::kAbsent;
        s_libraryCommands.clear();
        s_iLibraryOpens = s_iLibraryCloses = s_iLibraryBinds = 0;
        jvm::g_jvmExports = &Exports;
        jvm::g_jdkLibrary = jvm::JdkLibraryCalls{&OpenLibrary, &CloseLibrary};
    }
    ~StandInJvm() {
        jvm::g_jvmExports = m_saved;
        jvm::g_jvmRelease = m_savedRelease;
        jvm::g_jdkLibrary = m_savedLibrary;
    }
    StandInJvm(const StandInJvm&) = delete;
    StandInJvm& operator=(const StandInJvm&) = delete;

    // JVM_GetManagement answers jiVersion (and null for any other); the table's version entry
    // reports jiReported; the executor sits at entry iEntry, and every other entry is a trap
    // that counts its calls (s_iTrapCalls). The JVM's release, as the library read it at load
    // from java.vm.version, is pVmVersion ("" or a text that is no release: unknown), or by
    // default one of a JDK that answers jiReported.
    static void OfferManagement(jint jiVersion, jint jiReported, int iEntry, const char* pVmVersion = nullptr) {
        for (void*& p : s_table) p = reinterpret_cast<void*>(&Trap);
        s_jiAnswered = jiVersion;
        s_jiReported = jiReported;
        s_table[2] = reinterpret_cast<void*>(&GetVersion);
        s_table[iEntry] = reinterpret_cast<void*>(&Execute);
        jvm::g_jvmRelease = ReleaseOf(pVmVersion != nullptr ? pVmVersion : ReleaseReporting(jiReported));
    }
    static const char* ReleaseReporting(jint jiReported) {
        switch (jiReported) {
            case 0x20040000: return "25.0.3+9-LTS";
            case 0x20030000: return "17.0.15+6-Debian-1deb12u1";
            case 0x20020000: return "11.0.8+10";
            default: return "25.372-b07";  // JDK 8's HotSpot
        }
    }
    static jvm::JvmRelease ReleaseOf(const char* pVmVersion) {
        jvm::JvmRelease sRelease{};
        sRelease.bKnown = jvm::ParseVmVersion(pVmVersion, &sRelease.release);
        return sRelease;
    }
    static void WithoutDumpAllStacks() { s_bDump = false; }
    // A JVM that exports no JVM_GetManagement at all.
    static void WithoutManagement() { s_bManagement = false; }
    // The JDK's management library beside the JVM: absent, or opened with a JNI_OnLoad that binds
    // its table or refuses (JNI_ERR, InternalError pending).
    static void OfferJdkLibrary(Library library) { s_library = library; }

    static inline FakeEnv* s_pEnv = nullptr;
    static inline std::string s_printText;   // the executor's answer to "Thread.print"
    static inline Executor s_executor = Executor::kText;
    static inline std::vector<std::string> s_commands;  // every command line it was given
    static inline void (*s_onPrint)() = nullptr;        // runs inside "Thread.print"
    static inline std::string s_dumpText;               // what JVM_DumpAllStacks writes
    static inline int s_iDumpFd = 1;
    static inline int s_iDumps = 0;
    static inline void (*s_onDump)() = nullptr;  // runs inside JVM_DumpAllStacks
    static inline int s_iTrapCalls = 0;  // calls of table entries other than the version and executor
    static inline Library s_library = Library::kAbsent;
    static inline std::vector<std::string> s_libraryCommands;  // every command the library's executor got
    static inline int s_iLibraryOpens = 0;
    static inline int s_iLibraryCloses = 0;
    static inline int s_iLibraryBinds = 0;  // its JNI_OnLoad calls

private:
    static jvm::JvmExports Exports() {
        return jvm::JvmExports{s_bManagement ? &GetManagement : nullptr, s_bDump ? &DumpAllStacks : nullptr};
    }
    static void* JNICALL GetManagement(jint jiVersion) {
        return s_jiAnswered != 0 && jiVersion == s_jiAnswered ? static_cast<void*>(s_table) : nullptr;
    }
    static jint JNICALL GetVersion(JNIEnv*) { return s_jiReported; }
    // Whatever an entry's real arguments, this one only counts that it was called.
    static void JNICALL Trap() { ++s_iTrapCalls; }
    static jstring JNICALL Execute(JNIEnv* pEnv, jstring jstrCommand) {
        s_commands.push_back(s_pEnv->TextOf(jstrCommand));
        if (s_commands.back() != "Thread.print") return nullptr;
        if (s_onPrint != nullptr) s_onPrint();
        if (s_executor == Executor::kThrow) {
            s_pEnv->Raise();
            return nullptr;
        }
        return s_executor == Executor::kText ? pEnv->NewStringUTF(s_printText.c_str()) : nullptr;
    }
    static jvm::JdkManagementLibrary OpenLibrary() {
        if (s_library == Library::kAbsent) return {};
        ++s_iLibraryOpens;
        return jvm::JdkManagementLibrary{&s_library, &LibraryOnLoad, &LibraryExecute};
    }
    static void CloseLibrary(void* pHandle) { s_iLibraryCloses += pHandle == &s_library; }
    static jint JNICALL LibraryOnLoad(JavaVM*, void*) {
        ++s_iLibraryBinds;
        if (s_library == Library::kBinds) return JNI_VERSION_1_8;
        s_pEnv->Raise();  // InternalError: the JVM refuses the library's version
        return JNI_ERR;
    }
    static jstring JNICALL LibraryExecute(JNIEnv* pEnv, jobject joReceiver, jstring jstrCommand) {
        EXPECT_EQ(nullptr, joReceiver);
        if (s_iLibraryBinds == 0) ADD_FAILURE() << "the library's executor ran before its JNI_OnLoad";
        s_libraryCommands.push_back(s_pEnv->TextOf(jstrCommand));
        if (s_executor == Executor::kThrow) {
            s_pEnv->Raise();
            return nullptr;
        }
        return s_executor == Executor::kText ? pEnv->NewStringUTF(s_printText.c_str()) : nullptr;
    }
    static void JNICALL DumpAllStacks(JNIEnv*, jclass) {
        ++s_iDumps;
        if (s_onDump != nullptr) s_onDump();
        WriteWhole(s_iDumpFd, s_dumpText.data(), s_dumpText.size());
    }

    jvm::JvmExports (*m_saved)();
    jvm::JvmRelease m_savedRelease;
    jvm::JdkLibraryCalls m_savedLibrary;
    static inline jint s_jiAnswered = 0;
    static inline jint s_jiReported = 0;
    static inline bool s_bDump = true;
    static inline bool s_bManagement = true;
    static inline void* s_table[48] = {};
};

}  // namespace corvane::test
