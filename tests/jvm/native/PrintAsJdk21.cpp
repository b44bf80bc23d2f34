// Test-only preload (LD_PRELOAD) that makes the thread print the library gets look like JDK 21's
// on a later JDK: it interposes JVM_GetManagement and hands the library under test (a caller in
// a file named *Corvane*) a copy of the JVM's table whose diagnostic-command executor removes
// every "Mounted virtual thread" section (that line and the mounted thread's frames after it, to
// the block's empty line) from what the JVM answers. What JDK 21's print shows of a mounted
// virtual thread, its carrier's Carrying line, stays. Every other caller (the JDK's own
// management library) gets the JVM's table itself. Only the layout of interface version 4.0
// (JDK 21 to 25: the executor at entry 39) is wrapped; any other version passes through.
#include <dlfcn.h>
#include <jni.h>

#include <cstring>
#include <mutex>
#include <string>

namespace {

using GetManagementFn = void*(JNICALL*)(jint jiVersion);
using ExecuteFn = jstring(JNICALL*)(JNIEnv* pEnv, jstring jstrCommand);

constexpr jint kVersion4 = 0x20040000;
constexpr int kExecutorEntry = 39;

void* g_aCopy[kExecutorEntry + 1];
ExecuteFn g_realExecute = nullptr;

// The text with every Mounted section taken out.
std::u16string WithoutMounted(const std::u16string& text) {
    static const std::u16string kMounted = u"   Mounted virtual thread ";
    std::u16string out;
    out.reserve(text.size());
    bool bInSection = false;
    std::size_t uAt = 0;
    while (uAt < text.size()) {
        std::size_t uEnd = text.find(u'\n', uAt);
        uEnd = uEnd == std::u16string::npos ? text.size() : uEnd + 1;
        const std::u16string_view line(text.data() + uAt, uEnd - uAt);
        if (line.substr(0, kMounted.size()) == kMounted) bInSection = true;
        if (line == u"\n") bInSection = false;
        if (!bInSection) out.append(line);
        uAt = uEnd;
    }
    return out;
}

jstring JNICALL Execute(JNIEnv* pEnv, jstring jstrCommand) {
    const jstring jstrAnswer = g_realExecute(pEnv, jstrCommand);
    if (jstrAnswer == nullptr || pEnv->ExceptionCheck()) return jstrAnswer;
    const jsize jiLength = pEnv->GetStringLength(jstrAnswer);
    std::u16string text(static_cast<std::size_t>(jiLength), u'\0');
    pEnv->GetStringRegion(jstrAnswer, 0, jiLength, reinterpret_cast<jchar*>(text.data()));
    const std::u16string reshaped = WithoutMounted(text);
    const jstring jstrReshaped =
        pEnv->NewString(reinterpret_cast<const jchar*>(reshaped.data()), static_cast<jsize>(reshaped.size()));
    if (jstrReshaped == nullptr) return nullptr;  // OutOfMemoryError pending, as the JVM's would be
    pEnv->DeleteLocalRef(jstrAnswer);
    return jstrReshaped;
}

bool CalledFromTheLibrary(const void* pReturnAddress) {
    Dl_info info{};
    return dladdr(pReturnAddress, &info) != 0 && info.dli_fname != nullptr &&
           std::strstr(info.dli_fname, "Corvane") != nullptr;
}

}  // namespace

extern "C" JNIEXPORT void* JNICALL JVM_GetManagement(jint jiVersion) {
    static const auto realGetManagement = reinterpret_cast<GetManagementFn>(dlsym(RTLD_NEXT, "JVM_GetManagement"));
    if (realGetManagement == nullptr) return nullptr;
    void* pTable = realGetManagement(jiVersion);
    if (pTable == nullptr || jiVersion != kVersion4 || !CalledFromTheLibrary(__builtin_return_address(0)))
        return pTable;
    static std::once_flag once;
    std::call_once(once, [pTable] {
        std::memcpy(g_aCopy, pTable, sizeof g_aCopy);
        g_realExecute = reinterpret_cast<ExecuteFn>(g_aCopy[kExecutorEntry]);
        g_aCopy[kExecutorEntry] = reinterpret_cast<void*>(&Execute);
    });
    return g_aCopy;
}
