package com.veldmark.corvane.jvmtest;

/**
 * The test-only library tests/jvm/native/ManagementTableProbe.cpp, named by the system property
 * {@link #PATH_PROPERTY}: the management-interface layout the library picks for the running JVM.
 */
final class ManagementTableProbe {
    static final String PATH_PROPERTY = "corvane.management.probe";

    private ManagementTableProbe() {
    }

    static void load() {
        System.load(System.getProperty(PATH_PROPERTY));
    }

    /**
     * The layout the library picks for a JVM of this java.vm.version: version asked, version
     * reported, executor entry, then the offsets from libjvm's load address of the executor and
     * of the version entry; null where no known layout covers this JVM.
     */
    static native long[] chosenLayout(String vmVersion);

    /** The file of the loaded libjvm.so. */
    static native String libjvmPath();
}
