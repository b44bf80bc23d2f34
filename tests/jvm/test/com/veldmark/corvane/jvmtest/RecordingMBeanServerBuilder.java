package com.veldmark.corvane.jvmtest;

import javax.management.MBeanServerBuilder;

/**
 * An MBean server builder that records being built, named to a child JVM with
 * {@code -Djavax.management.builder.initial}: any MBean server the JVM makes is made through it.
 */
public class RecordingMBeanServerBuilder extends MBeanServerBuilder {
    static final String BUILT_MARKER = "corvane-mbean-server-builder-built";
    private static volatile boolean built;

    public RecordingMBeanServerBuilder() {
        built = true;
        System.err.println(BUILT_MARKER);
    }

    static boolean built() {
        return built;
    }
}
