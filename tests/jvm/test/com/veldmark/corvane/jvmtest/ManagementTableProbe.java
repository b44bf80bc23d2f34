package com.veldmark.corvane.jvmtest;

/**
 * The test-only library tests/jvm/native/ManagementTableProbe.cpp, named by the system property
 * {@link #PATH_PROPERTY}: the running JVM's management tables for the layouts the library knows.
 */
final class ManagementTableProbe {
    static final String PATH_PROPERTY = "corvane.management.probe";

    private ManagementTableProbe() {
    }

    static void load() {
        System.load(System.getProperty(PATH_PROPERTY));
    }

    /**
     * Four values per known layout: version, executor entry, then the offsets from libjvm's load
     * address of the executor and of the version entry, both -1 where the JVM answers no table.
     */
    static native long[] layouts();

    /** The file of the loaded libjvm.so. */
    static native String libjvmPath();
}
