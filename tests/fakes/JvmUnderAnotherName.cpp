// A library that exports what every HotSpot exports, JVM_GetManagement (answering no table),
// under a file name that is not the JVM's: loaded into the process's global scope, as a
// launcher loads the JVM from wherever it lies, it must be found by the JVM look-up.
#include <jni.h>

extern "C" __attribute__((visibility("default"))) void* JNICALL JVM_GetManagement(jint /*jiVersion*/) {
    return nullptr;
}
