#include "capture/virtual/Utf16Text.h"

#include <cstdlib>
#include <cstring>

namespace corvane::capture {

Utf16Text::~Utf16Text() { std::free(m_pUnits); }

bool Utf16Text::Reserve(std::size_t uMore) {
    if (uMore > m_uLimit - m_uLength) {
        m_bFailed = true;
        return false;
    }
    const std::size_t uNeeded = m_uLength + uMore + m_uSpare;
    if (uNeeded <= m_uCapacity && (m_pUnits != nullptr || uNeeded == 0)) return true;
    // Half as much again, at least 4,096 units: few growths, and little unused at the end.
    std::size_t uCapacity = m_uCapacity + m_uCapacity / 2;
    if (uCapacity < 4096) uCapacity = 4096;
    if (uCapacity < uNeeded) uCapacity = uNeeded;
    if (uCapacity > m_uLimit + m_uSpare) uCapacity = m_uLimit + m_uSpare;  // uNeeded is within it
    void* pGrown = std::realloc(m_pUnits, uCapacity * sizeof(jchar));
    if (pGrown == nullptr) {
        m_bFailed = true;
        return false;
    }
    m_pUnits = static_cast<jchar*>(pGrown);
    m_uCapacity = uCapacity;
    return true;
}

jchar* Utf16Text::Extend(std::size_t uCount) {
    if (!Reserve(uCount)) return nullptr;
    jchar* pAt = m_pUnits + m_uLength;
    m_uLength += uCount;
    return pAt;
}

bool Utf16Text::Append(const jchar* pUnits, std::size_t uCount) {
    if (uCount == 0) return true;
    jchar* pAt = Extend(uCount);
    if (pAt == nullptr) return false;
    std::memcpy(pAt, pUnits, uCount * sizeof(jchar));
    return true;
}

bool Utf16Text::Append1(jchar unit) {
    jchar* pAt = Extend(1);
    if (pAt == nullptr) return false;
    *pAt = unit;
    return true;
}

bool Utf16Text::AppendAscii(const char* pText, std::size_t uCount) {
    jchar* pAt = Extend(uCount);
    if (pAt == nullptr) return false;
    for (std::size_t i = 0; i < uCount; ++i)
        pAt[i] = static_cast<jchar>(static_cast<unsigned char>(pText[i]));
    return true;
}

bool Utf16Text::AppendDecimal(std::int64_t jlValue) {
    char aDigits[24];
    int iAt = sizeof aDigits;
    aDigits[--iAt] = '\0';
    // Through the unsigned magnitude, so that the most negative value has one too.
    const bool bNegative = jlValue < 0;
    std::uint64_t ulMagnitude =
        bNegative ? 0 - static_cast<std::uint64_t>(jlValue) : static_cast<std::uint64_t>(jlValue);
    do {
        aDigits[--iAt] = static_cast<char>('0' + ulMagnitude % 10);
        ulMagnitude /= 10;
    } while (ulMagnitude != 0);
    if (bNegative) aDigits[--iAt] = '-';
    return AppendAscii(aDigits + iAt, sizeof aDigits - 1 - static_cast<std::size_t>(iAt));
}

bool Utf16Text::AppendHex(std::uint32_t uValue) {
    char aDigits[12];
    int iAt = sizeof aDigits;
    aDigits[--iAt] = '\0';
    do {
        aDigits[--iAt] = "0123456789abcdef"[uValue & 0xF];
        uValue >>= 4;
    } while (uValue != 0);
    return AppendAscii(aDigits + iAt, sizeof aDigits - 1 - static_cast<std::size_t>(iAt));
}

void Utf16Text::UseSpare() {
    m_uLimit += m_uSpare;
    m_uSpare = 0;
}

void Utf16Text::Truncate(std::size_t uLength) {
    if (uLength < m_uLength) m_uLength = uLength;
}

}  // namespace corvane::capture
