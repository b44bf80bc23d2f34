// Test-only JNI library for ManagementTableTest: the table layout the library picks for the
// running JVM and the entries it would call there, as offsets from libjvm's load address, so
// that the test can name each entry with `nm` of the same libjvm.so. JVM_GetManagement is
// called only here, inside a running JVM: JDK 17's crashes on a thread the JVM does not know.
#include <dlfcn.h>
#include <jni.h>

#include <cstdint>

#include "bridge/ManagementInterface.h"

namespace {

using corvane::jvm::GetManagementFn;

GetManagementFn FindGetManagement() {
    return reinterpret_cast<GetManagementFn>(dlsym(RTLD_DEFAULT, "JVM_GetManagement"));
}

// The address's offset from the load address of the object that holds it, or -1.
jlong OffsetInObject(const void* pAddress) {
    Dl_info info{};
    if (pAddress == nullptr || dladdr(pAddress, &info) == 0 || info.dli_fbase == nullptr) return -1;
    return static_cast<jlong>(reinterpret_cast<std::uintptr_t>(pAddress) -
                              reinterpret_cast<std::uintptr_t>(info.dli_fbase));
}

}  // namespace

// The row the library picks for this JVM, given its java.vm.version: the version asked for,
// the version the table reports, the executor's entry, and the offsets of the executor and of
// entry kVersionEntry in that table; null where no row covers this JVM.
extern "C" JNIEXPORT jlongArray JNICALL
Java_com_veldmark_corvane_jvmtest_ManagementTableProbe_chosenLayout(JNIEnv* pEnv, jclass /*clazz*/,
                                                                   jstring jstrVmVersion) {
    const char* pVmVersion = pEnv->GetStringUTFChars(jstrVmVersion, nullptr);
    if (pVmVersion == nullptr) return nullptr;
    const corvane::jvm::ManagementLayout* pLayout = nullptr;
    const GetManagementFn pGetManagement = FindGetManagement();
    const auto readRelease = [pVmVersion](corvane::jvm::VmRelease* pRelease) {
        return corvane::jvm::ParseVmVersion(pVmVersion, pRelease);
    };
    const bool bChosen = corvane::jvm::SelectExecutor(pEnv, pGetManagement, readRelease, &pLayout) != nullptr;
    pEnv->ReleaseStringUTFChars(jstrVmVersion, pVmVersion);
    if (!bChosen) return nullptr;
    void* const* pTable = static_cast<void* const*>(pGetManagement(pLayout->jiAsked));
    const jlong aRow[] = {pLayout->jiAsked, pLayout->jiReported, pLayout->iExecutorEntry,
                          OffsetInObject(pTable[pLayout->iExecutorEntry]),
                          OffsetInObject(pTable[corvane::jvm::kVersionEntry])};
    jlongArray jlaRow = pEnv->NewLongArray(5);
    if (jlaRow == nullptr) return nullptr;  // OutOfMemoryError pending, thrown to the test
    pEnv->SetLongArrayRegion(jlaRow, 0, 5, aRow);
    return jlaRow;
}

// The file of the library that exports JVM_GetManagement (this JVM's libjvm.so), or null.
extern "C" JNIEXPORT jstring JNICALL
Java_com_veldmark_corvane_jvmtest_ManagementTableProbe_libjvmPath(JNIEnv* pEnv, jclass /*clazz*/) {
    Dl_info info{};
    const GetManagementFn pGetManagement = FindGetManagement();
    if (pGetManagement == nullptr || dladdr(reinterpret_cast<void*>(pGetManagement), &info) == 0 ||
        info.dli_fname == nullptr) {
        return nullptr;
    }
    return pEnv->NewStringUTF(info.dli_fname);
}
