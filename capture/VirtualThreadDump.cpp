// The JVM's thread print lists no parked virtual thread; its file dump of every thread
// ("Thread.dump_to_file", JSON) does. The file dump is written into the capture file, read
// back through the capture's own descriptor, and the threads the print lacks are appended in
// the print's shape.
#include "capture/VirtualThreadDump.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "bridge/JniUtil.h"
#include "bridge/JvmHost.h"
#include "bridge/ManagementInterface.h"
#include "capture/DescriptorStream.h"
#include "capture/VirtualThreads.h"

namespace corvane::capture {

namespace {

// The command line that writes the file dump to pPath, or null (no memory, or a path the
// command's parser cannot take whole).
std::unique_ptr<char[]> DumpCommand(const char* pPath) {
    static constexpr char kCommand[] = "Thread.dump_to_file -overwrite -format=json ";
    if (std::strchr(pPath, '"') != nullptr) return nullptr;
    const std::size_t uSize = sizeof kCommand + std::strlen(pPath) + 2;
    std::unique_ptr<char[]> pLine(new (std::nothrow) char[uSize]);
    if (pLine == nullptr) return nullptr;
    // Quoted, so that a directory holding spaces stays one argument.
    std::snprintf(pLine.get(), uSize, "%s\"%s\"", kCommand, pPath);
    return pLine;
}

// Runs the file dump into the capture file; false when the file cannot be known to hold it.
bool WriteFileDump(JNIEnv* pEnv, const CaptureFile& file) {
    // Where the system names our open file itself, nothing planted at the path can be
    // followed; elsewhere the path must name our file before and after the command.
    char aOwnName[64];
    const bool bOwnName = file.NameOfOpenFile(aOwnName, sizeof aOwnName);
    const char* pPath = bOwnName ? aOwnName : file.Path();
    if (!bOwnName && !file.StillNamedBy(pPath)) return false;
    const std::unique_ptr<char[]> pCommand = DumpCommand(pPath);
    if (pCommand == nullptr) return false;
    const jstring jstrOutput = jvm::RunDiagnosticCommand(pEnv, pCommand.get());
    if (jstrOutput == nullptr) return false;  // no such command (before JDK 21), or it failed
    pEnv->DeleteLocalRef(jstrOutput);
    return bOwnName || file.StillNamedBy(pPath);
}

// The added entries as a Java string, or null.
jstring UnlistedThreads(JNIEnv* pEnv, jstring jstrPrint, const CaptureFile& file) {
    try {
        PrintFacts facts;
        const auto feed = [](void* pContext, const char* pSlice, std::size_t uBytes) {
            static_cast<PrintFacts*>(pContext)->Feed(pSlice, uBytes);
            return true;
        };
        if (jvm::VisitStringUtf(pEnv, jstrPrint, feed, &facts) != jvm::PrintOutcome::kWhole) return nullptr;
        std::string added;
        DescriptorStream json(file.Descriptor());
        if (!AppendUnlistedThreads(json, facts, &added) || added.empty()) return nullptr;
        return jni::NewString(pEnv, added.c_str());
    } catch (...) {  // no memory for a thread's fields: the print alone
        return nullptr;
    }
}

}  // namespace

jstring WithUnlistedThreads(JNIEnv* pEnv, jstring jstrPrint, CaptureFile& file) {
    // Before JDK 21 there are no virtual threads, and no file dump to ask for.
    if (jvm::ManagementVersion(pEnv) < jvm::kVirtualThreadsVersion) return jstrPrint;
    if (!WriteFileDump(pEnv, file)) return jstrPrint;
    jni::ScopedLocalFrame frame(pEnv, 8);
    if (!frame.ok()) return jstrPrint;
    const jstring jstrAdded = UnlistedThreads(pEnv, jstrPrint, file);
    if (jstrAdded == nullptr) return jstrPrint;
    // Joined by the JVM, so no native copy of the whole print is made.
    const jmethodID jmConcat = jni::GetMethod(pEnv, pEnv->GetObjectClass(jstrPrint), "concat",
                                              "(Ljava/lang/String;)Ljava/lang/String;");
    const jobject joJoined = jni::CallObjectMethod(pEnv, jstrPrint, jmConcat, jstrAdded);
    if (joJoined == nullptr) return jstrPrint;
    return static_cast<jstring>(frame.PopKeeping(joJoined));
}

}  // namespace corvane::capture
