// Entries every build answers alike: the start-up agent hook, nativeInit and the process id
// stored at load.
#include "bridge/Corvane.h"
#include "bridge/JvmHost.h"

extern "C" {

// A JVM that refuses JVMPI (every current one) still starts: the natives then behave as
// without the interface. Only a JVM that cannot be asked at all fails the start-up.
JNIEXPORT jint JNICALL JVM_OnLoad(JavaVM* jvm, char* /*options*/, void* /*reserved*/) {
    if (jvm == nullptr) return -1;
    if (corvane::jvm::ObtainProfilerInterface(jvm, &jvmpi_interface) < 0) jvmpi_interface = nullptr;
    return 0;
}

JNIEXPORT void JNICALL Java_com_veldmark_corvane_trace_NativeManager_nativeInit(JNIEnv* /*pEnv*/,
                                                                                jclass /*cls*/,
                                                                                jboolean /*jbInit*/) {}

JNIEXPORT jint JNICALL Java_com_veldmark_corvane_trace_NativeManager_nativeGetProcessID(JNIEnv* /*pEnv*/,
                                                                                        jclass /*cls*/) {
    return gs_iPID;
}

}  // extern "C"
