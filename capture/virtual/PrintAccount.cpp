#include "capture/virtual/PrintAccount.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace corvane::capture {

namespace {

constexpr char kCarrying[] = "   Carrying virtual thread #";
constexpr char kMounted[] = "   Mounted virtual thread ";

// The JVM formats a Mounted line of the name form in a buffer of 2,000 bytes (outputStream's
// O_BUFLEN) and cuts a longer one short. A line of that form without its id counts as cut short
// only from this many bytes of UTF-8 on (a little under the cut, which may split a character).
constexpr std::size_t kCutShortBytes = 1900;

// One line of the print: [uBegin, uEnd), its line feed left out.
struct Line {
    std::size_t uBegin;
    std::size_t uEnd;
};

// The print's units and which of its line feeds are no line breaks (those within the names of
// PrintAccount::AddName; an empty mask: none).
struct Print {
    const jchar* pUnits;
    std::size_t uLength;
    const std::vector<bool>& mask;

    bool IsBreak(std::size_t i) const { return pUnits[i] == u'\n' && (mask.empty() || !mask[i]); }
    // The line that starts at uBegin.
    Line LineAt(std::size_t uBegin) const {
        std::size_t i = uBegin;
        while (i < uLength && !IsBreak(i)) ++i;
        return Line{uBegin, i};
    }
    // Where the line before the one that starts at uBegin (> 0) starts.
    std::size_t PreviousLineStart(std::size_t uBegin) const {
        std::size_t i = uBegin - 1;  // the break that ends the line before
        while (i > 0 && !IsBreak(i - 1)) --i;
        return i;
    }
};

bool StartsWith(const jchar* pUnits, const Line& line, const char* pAscii, std::size_t uCount);

// Every line of the print that starts with "   Carrying virtual thread #", in order; stops
// where visit answers false (and answers false then).
template <typename Visit>
bool ForEachCarryingLine(const Print& print, Visit visit) {
    constexpr std::size_t uPrefix = sizeof kCarrying - 1;
    const jchar* const pEnd = print.pUnits + print.uLength;
    for (std::size_t uAt = 0; uAt < print.uLength;) {
        if (print.uLength - uAt >= uPrefix && print.pUnits[uAt] == u' ' && print.pUnits[uAt + 3] == u'C') {
            const Line line = print.LineAt(uAt);
            if (StartsWith(print.pUnits, line, kCarrying, uPrefix) && !visit(line)) return false;
        }
        // The next line: after the next line feed that breaks a line.
        const jchar* pBreak = print.pUnits + uAt;
        do {
            pBreak = std::find(pBreak, pEnd, u'\n');
        } while (pBreak != pEnd && !print.IsBreak(static_cast<std::size_t>(pBreak - print.pUnits)) &&
                 ++pBreak != pEnd);
        if (pBreak == pEnd) break;
        uAt = static_cast<std::size_t>(pBreak - print.pUnits) + 1;
    }
    return true;
}

bool StartsWith(const jchar* pUnits, const Line& line, const char* pAscii, std::size_t uCount) {
    if (line.uEnd - line.uBegin < uCount) return false;
    for (std::size_t i = 0; i < uCount; ++i) {
        if (pUnits[line.uBegin + i] != static_cast<jchar>(pAscii[i])) return false;
    }
    return true;
}

// The decimal id that [uBegin, uEnd) is, all of it; false where it is none (empty, another unit,
// beyond a jlong).
bool WholeId(const jchar* pUnits, std::size_t uBegin, std::size_t uEnd, jlong* pjlId) {
    if (uBegin == uEnd || uEnd - uBegin > 19) return false;
    std::uint64_t ulValue = 0;
    for (std::size_t i = uBegin; i < uEnd; ++i) {
        if (pUnits[i] < u'0' || pUnits[i] > u'9') return false;
        ulValue = ulValue * 10 + (pUnits[i] - u'0');
    }
    if (ulValue > static_cast<std::uint64_t>(INT64_MAX)) return false;
    *pjlId = static_cast<jlong>(ulValue);
    return true;
}

// "   Carrying virtual thread #<id>", the whole line.
bool CarriedId(const jchar* pUnits, const Line& line, jlong* pjlId) {
    constexpr std::size_t uPrefix = sizeof kCarrying - 1;
    return StartsWith(pUnits, line, kCarrying, uPrefix) &&
           WholeId(pUnits, line.uBegin + uPrefix, line.uEnd, pjlId);
}

std::size_t Utf8Bytes(const jchar* pUnits, const Line& line) {
    std::size_t uBytes = 0;
    for (std::size_t i = line.uBegin; i < line.uEnd; ++i)
        uBytes += pUnits[i] < 0x80 ? 1 : pUnits[i] < 0x800 ? 2 : 3;
    return uBytes;
}

// Whether the line is the Mounted line of the thread jlCarried: "   Mounted virtual thread #<id>",
// or "   Mounted virtual thread \"<name>\" #<id>" (its id read from the line's end, whatever the
// name holds), or a line of the name form cut short by the JVM before its id.
bool MountsCarried(const jchar* pUnits, const Line& line, jlong jlCarried) {
    constexpr std::size_t uPrefix = sizeof kMounted - 1;
    if (!StartsWith(pUnits, line, kMounted, uPrefix) || line.uEnd == line.uBegin + uPrefix) return false;
    const std::size_t uAfter = line.uBegin + uPrefix;
    jlong jlId = 0;
    if (pUnits[uAfter] == u'#') return WholeId(pUnits, uAfter + 1, line.uEnd, &jlId) && jlId == jlCarried;
    if (pUnits[uAfter] != u'"') return false;
    std::size_t uDigits = line.uEnd;
    while (uDigits > uAfter + 1 && pUnits[uDigits - 1] >= u'0' && pUnits[uDigits - 1] <= u'9') --uDigits;
    const bool bIdEnds = uDigits < line.uEnd && uDigits >= uAfter + 4 && pUnits[uDigits - 1] == u'#' &&
                         pUnits[uDigits - 2] == u' ' && pUnits[uDigits - 3] == u'"';
    if (bIdEnds && WholeId(pUnits, uDigits, line.uEnd, &jlId)) return jlId == jlCarried;
    return Utf8Bytes(pUnits, line) >= kCutShortBytes;
}

}  // namespace

bool PrintAccount::Scan() {
    const std::vector<bool> noMask;
    return ForEachCarryingLine(Print{Units(), m_uLength, noMask}, [this](const Line& line) {
        jlong jlId = 0;
        if (!CarriedId(Units(), line, &jlId)) return true;
        m_bAnyCarried = true;
        return m_carried.Insert(jlId) || !m_carried.Failed();
    });
}

bool PrintAccount::AddName(const jchar* pUnits, std::size_t uCount) {
    if (std::find(pUnits, pUnits + uCount, u'\n') == pUnits + uCount) return true;
    try {
        std::vector<jchar> quoted;
        quoted.reserve(uCount + 2);
        quoted.push_back(u'"');
        quoted.insert(quoted.end(), pUnits, pUnits + uCount);
        quoted.push_back(u'"');
        m_names.push_back(std::move(quoted));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool PrintAccount::Shown(IdSet* pShown) const {
    const jchar* pUnits = Units();
    std::vector<bool> mask;
    try {
        if (!m_names.empty()) mask.assign(m_uLength, false);
        for (const std::vector<jchar>& quoted : m_names) {
            const jchar* pFrom = pUnits;
            const jchar* pEnd = pUnits + m_uLength;
            for (;;) {
                const jchar* pFound = std::search(pFrom, pEnd, quoted.begin(), quoted.end());
                if (pFound == pEnd) break;
                const auto uAt = static_cast<std::size_t>(pFound - pUnits);
                for (std::size_t i = uAt + 1; i + 1 < uAt + quoted.size(); ++i) mask[i] = true;
                pFrom = pFound + 1;
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }

    // Each Carrying line that is the second line of a block (the line before it a header: it
    // starts with '"' and the block, after an empty line or at the print's start), and the first
    // Mounted line of the same id after it in that block.
    const Print print{pUnits, m_uLength, mask};
    return ForEachCarryingLine(print, [&](const Line& carrying) {
        jlong jlCarried = 0;
        if (carrying.uBegin == 0 || !CarriedId(pUnits, carrying, &jlCarried)) return true;
        const std::size_t uHeader = print.PreviousLineStart(carrying.uBegin);
        const bool bBlockStart = uHeader <= 1 || print.IsBreak(uHeader - 2);
        if (!bBlockStart || pUnits[uHeader] != u'"' || uHeader + 1 == carrying.uBegin) return true;
        for (Line line = carrying; line.uEnd < m_uLength;) {
            line = print.LineAt(line.uEnd + 1);
            if (line.uBegin == line.uEnd) break;  // the empty line that ends the block
            if (MountsCarried(pUnits, line, jlCarried)) return pShown->Insert(jlCarried) || !pShown->Failed();
        }
        return true;
    });
}

}  // namespace corvane::capture
