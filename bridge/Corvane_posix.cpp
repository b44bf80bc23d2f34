// JNI_OnLoad and the process-wide values of the POSIX builds.
#include "bridge/Corvane.h"
#include "bridge/JvmHost.h"
#include "bridge/PosixSeam.h"
#include "capture/virtual/VirtualThreadSignal.h"
#include "metrics/PrimeSampler.h"

jint gs_iPID;
corvane::TmsRecord gs_sTmsStart;
JVMPI_Interface* jvmpi_interface;

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    corvane::jvm::RememberJvmRelease(vm);
    corvane::capture::PrepareVirtualThreadSignal(vm);
    corvane::PrimeSamplerAtLoad();
    corvane::g_posix.readTimes(&gs_sTmsStart);
    gs_iPID = static_cast<jint>(corvane::g_posix.getpid());
    return JNI_VERSION_1_2;
}

}  // extern "C"
