// Test-only JNI library for ManagementTableTest: what the running JVM's management interface
// answers for each table layout the library knows, as offsets from libjvm's load address, so
// that the test can name each entry with `nm` of the same libjvm.so. JVM_GetManagement is
// called only here, inside a running JVM: JDK 17's crashes on a thread the JVM does not know.
#include <dlfcn.h>
#include <jni.h>

#include <cstdint>
#include <vector>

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

// One row of four per known layout: its version, its executor's entry, and the offsets of the
// executor and of entry kVersionEntry in the table the JVM answers for that version (-1 for
// both where it answers null).
extern "C" JNIEXPORT jlongArray JNICALL
Java_com_veldmark_corvane_jvmtest_ManagementTableProbe_layouts(JNIEnv* pEnv, jclass /*clazz*/) {
    const GetManagementFn pGetManagement = FindGetManagement();
    std::vector<jlong> rows;
    for (const corvane::jvm::ManagementLayout& layout : corvane::jvm::kManagementLayouts) {
        void* const* pTable =
            pGetManagement == nullptr ? nullptr : static_cast<void* const*>(pGetManagement(layout.jiVersion));
        rows.push_back(layout.jiVersion);
        rows.push_back(layout.iExecutorEntry);
        rows.push_back(pTable == nullptr ? -1 : OffsetInObject(pTable[layout.iExecutorEntry]));
        rows.push_back(pTable == nullptr ? -1 : OffsetInObject(pTable[corvane::jvm::kVersionEntry]));
    }
    jlongArray jlaRows = pEnv->NewLongArray(static_cast<jsize>(rows.size()));
    if (jlaRows == nullptr) return nullptr;  // OutOfMemoryError pending, thrown to the test
    pEnv->SetLongArrayRegion(jlaRows, 0, static_cast<jsize>(rows.size()), rows.data());
    return jlaRows;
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
