// Test-only: the JVM's exports as a JVM without the management interface would offer them
// (JVM_DumpAllStacks alone), linked into a copy of the library in place of the real look-up, so
// that a real JVM serves its captures through the DiagnosticCommand MBean.
#include <dlfcn.h>

#include "bridge/JvmHost_testing.h"

namespace corvane::jvm {

JvmExports ResolveJvmExports() {
    return JvmExports{nullptr, reinterpret_cast<DumpAllStacksFn>(dlsym(RTLD_DEFAULT, "JVM_DumpAllStacks"))};
}

}  // namespace corvane::jvm
