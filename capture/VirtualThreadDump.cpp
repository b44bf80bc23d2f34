#include "capture/VirtualThreadDump.h"

namespace corvane::capture {

jstring WithUnlistedThreads(JNIEnv* /*pEnv*/, jstring jstrPrint, CaptureFile& /*file*/) { return jstrPrint; }

}  // namespace corvane::capture
