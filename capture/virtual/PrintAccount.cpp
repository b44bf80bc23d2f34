#include "capture/virtual/PrintAccount.h"

#include <algorithm>
#include <cstdint>
#include <functional>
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

// The print's lines, split at every line feed not marked in the mask (an empty mask marks none).
class Lines {
public:
    Lines(const jchar* pUnits, std::size_t uLength, const std::vector<bool>& mask)
        : m_pUnits(pUnits), m_uLength(uLength), m_mask(mask) {}

    bool Next(Line* pLine) {
        if (m_uAt > m_uLength || (m_uAt == m_uLength && m_bEnded)) return false;
        std::size_t i = m_uAt;
        while (i < m_uLength && !IsBreak(i)) ++i;
        *pLine = Line{m_uAt, i};
        m_bEnded = i == m_uLength;
        m_uAt = i + 1;
        return true;
    }

private:
    bool IsBreak(std::size_t i) const { return m_pUnits[i] == u'\n' && (m_mask.empty() || !m_mask[i]); }

    const jchar* m_pUnits;
    std::size_t m_uLength;
    const std::vector<bool>& m_mask;
    std::size_t m_uAt = 0;
    bool m_bEnded = false;
};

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
    Lines lines(Units(), m_uLength, noMask);
    Line line{};
    while (lines.Next(&line)) {
        jlong jlId = 0;
        if (!CarriedId(Units(), line, &jlId)) continue;
        m_bAnyCarried = true;
        if (!m_carried.Insert(jlId) && m_carried.Failed()) return false;
    }
    return true;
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
            const std::boyer_moore_horspool_searcher<std::vector<jchar>::const_iterator> searcher(
                quoted.begin(), quoted.end());
            const jchar* pFrom = pUnits;
            const jchar* pEnd = pUnits + m_uLength;
            for (;;) {
                const jchar* pFound = std::search(pFrom, pEnd, searcher);
                if (pFound == pEnd) break;
                const auto uAt = static_cast<std::size_t>(pFound - pUnits);
                for (std::size_t i = uAt + 1; i + 1 < uAt + quoted.size(); ++i) mask[i] = true;
                pFrom = pFound + 1;
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }

    Lines lines(pUnits, m_uLength, mask);
    Line line{};
    std::size_t uLineInBlock = 0;
    bool bHeader = false;
    bool bCarrying = false;
    jlong jlCarried = 0;
    while (lines.Next(&line)) {
        if (line.uBegin == line.uEnd) {  // the empty line that ends a block
            uLineInBlock = 0;
            bCarrying = false;
            continue;
        }
        ++uLineInBlock;
        if (uLineInBlock == 1) {
            bHeader = pUnits[line.uBegin] == u'"';
        } else if (uLineInBlock == 2) {
            bCarrying = bHeader && CarriedId(pUnits, line, &jlCarried);
        } else if (bCarrying && MountsCarried(pUnits, line, jlCarried)) {
            if (!pShown->Insert(jlCarried) && pShown->Failed()) return false;
            bCarrying = false;  // one Mounted section a block
        }
    }
    return true;
}

}  // namespace corvane::capture
