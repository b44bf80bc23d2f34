// Test-only: the JVM's exports as the library would find them in a JVM that no row of the
// management interface knows (a release newer than every row): JVM_GetManagement is there but
// answers none of the versions the rows ask for, and JVM_DumpAllStacks is left out. Linked into
// a copy of the library in place of the real look-up, so that a real JVM's captures can come
// only from the JDK's own executor (its management library), the MBean way, or not at all.
#include "bridge/JvmHost_testing.h"

namespace corvane::jvm {

namespace {

void* JNICALL AnswersNoKnownVersion(jint /*jiVersion*/) { return nullptr; }

}  // namespace

JvmExports ResolveJvmExports() { return JvmExports{&AnswersNoKnownVersion, nullptr}; }

}  // namespace corvane::jvm
