package com.veldmark.corvane.jvmtest;

/**
 * A child's check that a piece of the JDK still works after a capture: each step answers "ok",
 * or what it threw on one line. Uses java.base only.
 */
final class Attempts {
    private Attempts() {
    }

    interface Step {
        void run() throws Exception;
    }

    static String attempt(Step step) {
        try {
            step.run();
            return "ok";
        } catch (Throwable e) {
            return e.toString().replace('\n', ' ');
        }
    }
}
