// Whether the JVM may hold a virtual thread at this moment, told on the capturing thread itself
// without running any Java bytecode and without initialising any class, so that a JVM with no
// virtual thread pays for no thread and no walk.
#pragma once

#include <jni.h>

namespace corvane::capture {

enum class VirtualThreadPresence {
    kNone,       // java.lang.VirtualThread was never initialised: no virtual thread exists
    kCannotSay,  // it was, or this could not be learnt: the walk decides
};

// Asks, in this order and nothing more:
//   ClassLoader.findBootstrapClass("java.lang.VirtualThread")   (a static native: the class
//       as the boot loader holds it, loaded but not initialised)
//   Unsafe.theUnsafe, read as a field
//   Unsafe.shouldBeInitialized0(that class)                      (a native: the class's state)
// Both calls enter the JVM's natives directly (their Java wrappers are not run), so no
// bytecode runs, no call site is linked and no class is initialised; where the caller's stack
// has no room the JVM throws StackOverflowError before entering them, and the answer is
// kCannotSay. A virtual thread is an instance of java.lang.VirtualThread (a final class), and
// the JVM initialises a class before its first instance is made (JVMS 5.5), so a class that
// should still be initialised has no instance. (A JVM without continuations makes "bound"
// virtual threads of another class, which are platform threads the print lists.) Where each
// release declares what is asked is said in VirtualThreadSignal.cpp; any of it missing answers
// kCannotSay. Leaves no exception pending and no local reference behind.
VirtualThreadPresence VirtualThreadsPresent(JNIEnv* pEnv);

// Asks once at load (JNI_OnLoad), where Java may run: JNI's FindClass through a class loader
// other than the boot loader asks that loader in Java the first time a name is looked up
// through it, and records it as an initiating loader of the class; from then on the same
// look-up at a capture (natives of the library's classes use the same loader) is answered by
// the JVM alone. The natives are bound and their wrappers made here too. Keeps nothing.
void PrepareVirtualThreadSignal(JavaVM* pVm);

}  // namespace corvane::capture
