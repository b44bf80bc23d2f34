// A stand-in for the JVM's library (jvm.dll) as the Windows capture uses it: it exports
// JVM_DumpAllStacks, which prints a known dump through descriptor 1 of the Universal CRT,
// the runtime current JVMs print through, and JVM_GetManagement, whose small table (when a
// test offers one) answers a known thread print from its diagnostic-command executor. Tests
// change the text with StandInSetDump and the table's version with StandInSetManagement.
// Built without any startup code or other runtime (see tests/unit/windows/CMakeLists.txt).
#include <windows.h>

#include <jni.h>

extern "C" {

// From ucrtbase.dll.
__declspec(dllimport) int __cdecl _write(int iFd, const void* pBuf, unsigned int uCount);

namespace {
const char* const kKnownDump = "\"main\" #1 prio=5 runnable\r\n\tat Known.dump(Known.java:1)\r\n\r\nend of dump\r\n";
const char* g_pDump = kKnownDump;
int g_iCalls = 0;
void (*g_pDuringDump)() = nullptr;

unsigned int Length(const char* p) {
    unsigned int u = 0;
    while (p[u] != '\0') ++u;
    return u;
}

// The management table: entry 2 answers its version, entry 39 (the executor of the JDK 21 on
// layout) answers a known print.
const char* const kManagementPrint = "\"vm-print\" #7 prio=5\n\tat From.management(From.java:7)\n";
jint g_jiManagementVersion = 0;  // 0: JVM_GetManagement answers null for every version
int g_iExecutions = 0;

jint JNICALL TableVersion(JNIEnv*) { return g_jiManagementVersion; }
jstring JNICALL Execute(JNIEnv* pEnv, jstring) {
    ++g_iExecutions;
    return pEnv->functions->NewStringUTF(pEnv, kManagementPrint);
}
void* g_aTable[40] = {};
}  // namespace

BOOL WINAPI StandInDllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

__declspec(dllexport) void JNICALL JVM_DumpAllStacks(JNIEnv*, jclass) {
    ++g_iCalls;
    const unsigned int uLength = Length(g_pDump);
    if (uLength > 0) _write(1, g_pDump, uLength);
    if (g_pDuringDump != nullptr) g_pDuringDump();
}

// A function the next dumps call after printing: what the rest of the process sees while
// the JVM's descriptor 1 points at a capture file.
__declspec(dllexport) void StandInSetDuringDump(void (*pFn)()) { g_pDuringDump = pFn; }

// The text the next dumps print (kept by pointer: the caller keeps it alive); null for the
// known dump.
__declspec(dllexport) void StandInSetDump(const char* pDump) { g_pDump = pDump != nullptr ? pDump : kKnownDump; }

__declspec(dllexport) void* JNICALL JVM_GetManagement(jint jiVersion) {
    if (g_jiManagementVersion == 0 || jiVersion != g_jiManagementVersion) return nullptr;
    g_aTable[2] = reinterpret_cast<void*>(&TableVersion);
    g_aTable[39] = reinterpret_cast<void*>(&Execute);
    return g_aTable;
}

// The version JVM_GetManagement answers from now on (0: none).
__declspec(dllexport) void StandInSetManagement(jint jiVersion) { g_jiManagementVersion = jiVersion; }

// How many commands the executor ran.
__declspec(dllexport) int StandInExecutions() { return g_iExecutions; }

// How many dumps were asked for.
__declspec(dllexport) int StandInDumpCalls() { return g_iCalls; }

}  // extern "C"
