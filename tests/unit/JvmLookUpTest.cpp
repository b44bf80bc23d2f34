// The JVM look-up of the POSIX builds: the process's global scope first, then the leaf names.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "bridge/JvmHost_testing.h"

namespace {

using corvane::jvm::ResolveJvmExports;

// The helper library (tests/fakes/JvmUnderAnotherName.cpp), loaded for the length of a test.
class LoadedHelper {
public:
    explicit LoadedHelper(int iScope)
        : m_pLibrary(dlopen(CORVANE_JVM_UNDER_ANOTHER_NAME, RTLD_NOW | iScope)) {}
    ~LoadedHelper() {
        if (m_pLibrary != nullptr) dlclose(m_pLibrary);
    }
    LoadedHelper(const LoadedHelper&) = delete;
    LoadedHelper& operator=(const LoadedHelper&) = delete;
    void* get() const { return m_pLibrary; }

private:
    void* m_pLibrary;
};

TEST(JvmLookUp, AJvmInTheGlobalScopeIsFoundWhateverItsFileIsCalled) {
    ASSERT_EQ(nullptr, dlopen("libjvm.so", RTLD_NOLOAD | RTLD_LAZY)) << "no JVM of its usual name here";
    const LoadedHelper helper(RTLD_GLOBAL);
    ASSERT_NE(nullptr, helper.get()) << dlerror();
    const void* pExport = dlsym(helper.get(), "JVM_GetManagement");
    ASSERT_NE(nullptr, pExport);
    EXPECT_EQ(pExport, reinterpret_cast<const void*>(ResolveJvmExports().getManagement));
    EXPECT_EQ(nullptr, ResolveJvmExports().dumpAllStacks);  // which it does not export
}

// A library loaded into a scope of its own is found only by the JVM's usual names.
TEST(JvmLookUp, ALibraryInAScopeOfItsOwnIsNotTakenForTheJvm) {
    if (dlsym(RTLD_DEFAULT, "JVM_GetManagement") != nullptr) {
        // dlclose need not unload (valgrind keeps every library): the earlier global load stays.
        GTEST_SKIP() << "an earlier load of the helper is still in the global scope";
    }
    const LoadedHelper helper(RTLD_LOCAL);
    ASSERT_NE(nullptr, helper.get()) << dlerror();
    EXPECT_EQ(nullptr, ResolveJvmExports().getManagement);
}

}  // namespace
