#include "capture/console/ConsoleText.h"

#include <cstdint>

#include "capture/file/CaptureIo.h"

namespace corvane::capture {

jvm::PrintOutcome WriteStringToConsole(JNIEnv* pEnv, jstring jstrText, int iConsoleFd, unsigned long long* pullBytes) {
    // Few large writes: on a local file system each write costs a fixed few microseconds
    // more than the bytes it copies, so 64 KiB writes take half the time of 16 KiB ones.
    struct Target {
        int iFd;
        unsigned long long* pullBytes;
    } target{iConsoleFd, pullBytes};
    *pullBytes = 0;
    return jvm::VisitStringUtf(
        pEnv, jstrText,
        [](void* pContext, const char* pSlice, std::size_t uBytes) {
            auto* pTarget = static_cast<Target*>(pContext);
            if (!g_captureIo.writeConsole(pTarget->iFd, pSlice, uBytes)) return false;
            *pTarget->pullBytes += uBytes;
            return true;
        },
        &target);
}

std::size_t DecodeConsoleBytes(const unsigned char* pBytes, std::size_t uLength, jchar* pOut) {
    constexpr jchar kReplacement = 0xFFFD;
    std::size_t uOut = 0;
    std::size_t i = 0;
    // Whether the k bytes after the lead byte at i are all there and continuation bytes.
    const auto continued = [&](std::size_t k) {
        if (i + k >= uLength) return false;
        for (std::size_t j = 1; j <= k; ++j) {
            if ((pBytes[i + j] & 0xC0) != 0x80) return false;
        }
        return true;
    };
    const auto bits = [&](std::size_t j) { return static_cast<std::uint32_t>(pBytes[i + j] & 0x3F); };
    while (i < uLength) {
        const std::uint32_t uLead = pBytes[i];
        if (uLead != 0 && uLead < 0x80) {
            pOut[uOut++] = static_cast<jchar>(uLead);
            i += 1;
            continue;
        }
        if (uLead == 0xC0 && i + 1 < uLength && pBytes[i + 1] == 0x80) {  // the JVM's U+0000
            pOut[uOut++] = 0;
            i += 2;
            continue;
        }
        if (uLead >= 0xC2 && uLead <= 0xDF && continued(1)) {
            pOut[uOut++] = static_cast<jchar>(((uLead & 0x1F) << 6) | bits(1));
            i += 2;
            continue;
        }
        if (uLead >= 0xE0 && uLead <= 0xEF && continued(2)) {
            // UTF-16 halves pass as they are: a pair of them is the character they encode.
            const std::uint32_t uCode = ((uLead & 0x0F) << 12) | (bits(1) << 6) | bits(2);
            if (uCode >= 0x800) {
                pOut[uOut++] = static_cast<jchar>(uCode);
                i += 3;
                continue;
            }
        }
        if (uLead >= 0xF0 && uLead <= 0xF4 && continued(3)) {
            const std::uint32_t uCode = ((uLead & 0x07) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
            if (uCode >= 0x10000 && uCode <= 0x10FFFF) {
                pOut[uOut++] = static_cast<jchar>(0xD800 + ((uCode - 0x10000) >> 10));
                pOut[uOut++] = static_cast<jchar>(0xDC00 + ((uCode - 0x10000) & 0x3FF));
                i += 4;
                continue;
            }
        }
        pOut[uOut++] = kReplacement;  // a zero byte, or a byte that starts no valid sequence
        i += 1;
    }
    return uOut;
}

}  // namespace corvane::capture
