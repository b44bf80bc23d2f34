// One virtual thread's entry in the JVM print's own shape, from the parts the JVM gives of it:
//     "<name>" #<id> virtual
//        java.lang.Thread.State: <state>
//     \tat <class>.<method>(<module>@<version>/<source>)
//     \t- parking to wait for  <0x<identity hash>> (a <class>)      (after the first frame)
//     \tat ...
//     (an empty line)
// Every text the JVM or the application controls (the name above all) is written as it is,
// unit for unit, as the print writes it.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>

#include "capture/virtual/Utf16Text.h"

namespace corvane::capture {

// UTF-16 units of a Java string, or absent (a null field: no module, no source file).
struct Utf16Span {
    const jchar* pUnits = nullptr;
    std::size_t uCount = 0;
    bool bPresent = false;
};

// One frame, from the fields of its StackTraceElement.
struct FrameParts {
    Utf16Span className;  // a hidden class's name holds its suffix ("Foo$$Lambda/0x...")
    Utf16Span methodName;
    Utf16Span moduleName;     // absent: the unnamed module
    Utf16Span moduleVersion;  // absent: a module without one
    Utf16Span fileName;       // absent: no source file recorded
    jint jiLine = -1;         // -2: a native method; -1: not known
};

struct EntryParts {
    Utf16Span name;
    std::int64_t jlId = 0;
    Utf16Span state;  // Thread.State's name
    const FrameParts* pFrames = nullptr;
    std::size_t uFrames = 0;
    Utf16Span blockerClass;  // absent: no park-blocker line
    std::uint32_t uBlockerHash = 0;
};

// Appends the entry to *pText. Answers false where the text has no room for all of it, and
// then leaves the text as it was.
bool AppendEntry(const EntryParts& entry, Utf16Text* pText);

}  // namespace corvane::capture
