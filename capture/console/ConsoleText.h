// Text between the console and Java strings: a Java string written to the console, and the
// bytes the JVM printed to its console as a Java string's UTF-16 units.
#pragma once

#include <jni.h>

#include <cstddef>

#include "bridge/JvmHost.h"

namespace corvane::capture {

// Writes a Java string's modified UTF-8 text to the console descriptor iConsoleFd, in few
// large writes; *pullBytes receives the bytes written. kUnavailable when no buffer can be had
// (nothing written), kShort when a write or the conversion failed.
jvm::PrintOutcome WriteStringToConsole(JNIEnv* pEnv, jstring jstrText, int iConsoleFd, unsigned long long* pullBytes);

// Decodes pBytes as UTF-8 that may also hold the JVM's own forms (a character above U+FFFF
// as its two UTF-16 halves of three bytes each, U+0000 as C0 80) into pOut, which has room
// for uLength units (never more are needed). A zero byte or an invalid sequence becomes
// U+FFFD, never the end of the text. Answers the number of units written.
std::size_t DecodeConsoleBytes(const unsigned char* pBytes, std::size_t uLength, jchar* pOut);

}  // namespace corvane::capture
