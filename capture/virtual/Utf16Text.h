// A growing text of UTF-16 units, the form JNI's NewString takes: the capture's answer is
// built here once (the print's text, then the added entries) and handed to the JVM in one call.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>

namespace corvane::capture {

// The most UTF-16 units a text may hold here: NewString takes a jsize.
inline constexpr std::size_t kMaxJavaStringUnits = 0x7FFFFFFF;

// Grows by realloc, whose large blocks the C library moves by remapping pages rather than by
// copying (so the peak of a long text is about its own size). A failed growth, or one past
// the limit, leaves the text as it was and answers false; Failed() then stays true. Move-only.
class Utf16Text {
public:
    // uSpare units are kept allocated beyond whatever the text holds, and out of its reach,
    // until UseSpare(): room for a last line that must fit where nothing else did.
    explicit Utf16Text(std::size_t uLimit = kMaxJavaStringUnits, std::size_t uSpare = 0)
        : m_uLimit(uLimit - (uSpare < uLimit ? uSpare : uLimit)),
          m_uSpare(uSpare < uLimit ? uSpare : uLimit) {}
    ~Utf16Text();
    Utf16Text(const Utf16Text&) = delete;
    Utf16Text& operator=(const Utf16Text&) = delete;

    // Makes room for uMore units beyond the current length.
    bool Reserve(std::size_t uMore);
    // Extends the length by uCount units and answers where they start, for the caller to fill
    // (a JNI GetStringRegion, say); null when there is no room.
    jchar* Extend(std::size_t uCount);
    bool Append(const jchar* pUnits, std::size_t uCount);
    // An ASCII text, each byte one unit: a literal (its length known when compiled), or uCount bytes.
    template <std::size_t N>
    bool AppendAscii(const char (&aText)[N]) {
        return AppendAscii(aText, N - 1);
    }
    bool AppendAscii(const char* pText, std::size_t uCount);
    bool AppendAscii(char c) { return Append1(static_cast<jchar>(static_cast<unsigned char>(c))); }
    bool AppendDecimal(std::int64_t jlValue);
    // Lower-case hexadecimal digits of an unsigned value, no leading zeros ("0" for zero).
    bool AppendHex(std::uint32_t uValue);
    // Hands the spare units to the text: appends up to that many more succeed without
    // allocating, where the spare could be allocated (Reserve(0) made it so).
    void UseSpare();
    // Cuts the text back to uLength units (no longer than it is).
    void Truncate(std::size_t uLength);

    const jchar* Units() const { return m_pUnits; }
    // The units, to be filled in place (room made by Extend earlier).
    jchar* Units() { return m_pUnits; }
    std::size_t Length() const { return m_uLength; }
    bool Failed() const { return m_bFailed; }

private:
    bool Append1(jchar unit);

    std::size_t m_uLimit;
    std::size_t m_uSpare;
    jchar* m_pUnits = nullptr;
    std::size_t m_uLength = 0;
    std::size_t m_uCapacity = 0;
    bool m_bFailed = false;
};

}  // namespace corvane::capture
