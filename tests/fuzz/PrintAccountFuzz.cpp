// Fuzzes the print's account of the virtual threads it shows (capture/virtual/PrintAccount):
// prints made of the lines that matter (headers, Carrying and Mounted lines of both forms, ids,
// quotes, line feeds, frames, lines long enough to be cut) and arbitrary units. Nothing is read
// out of bounds; every id shown is one Scan found on a Carrying line (so the walk holds every
// thread it may have to describe); and a platform thread whose name holds line feeds, once its
// name is added, changes nothing against the same print with a plain name in its place: no name
// forges a shown thread or hides one.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "capture/virtual/IdSet.h"
#include "capture/virtual/PrintAccount.h"
#include "capture/virtual/Utf16Text.h"

namespace {

using corvane::capture::IdSet;
using corvane::capture::PrintAccount;
using corvane::capture::Utf16Text;

class Bytes {
public:
    Bytes(const std::uint8_t* pData, std::size_t uSize) : m_pData(pData), m_uSize(uSize) {}
    bool More() const { return m_uAt < m_uSize; }
    std::uint8_t U8() { return m_uAt < m_uSize ? m_pData[m_uAt++] : 0; }

private:
    const std::uint8_t* m_pData;
    std::size_t m_uSize;
    std::size_t m_uAt = 0;
};

// A text of up to uTokens pieces, each a piece of a print's shape or one arbitrary unit.
std::u16string Pieces(Bytes* pIn, std::size_t uTokens) {
    static const char16_t* const kPieces[] = {
        u"\n",
        u"\n\n",
        u"\"",
        u"   Carrying virtual thread #",
        u"   Mounted virtual thread ",
        u"#",
        u"\" #",
        u"\"ForkJoinPool-1-worker-1\" #20 [44] daemon prio=5 [0x0]\n",
        u"\tat Spin.loop(Spin.java:12)\n",
        u"   java.lang.Thread.State: RUNNABLE\n",
    };
    constexpr std::size_t uPieces = sizeof kPieces / sizeof kPieces[0];
    std::u16string text;
    for (std::size_t i = 0; i < uTokens && pIn->More(); ++i) {
        const std::uint8_t uKind = pIn->U8();
        if (uKind < uPieces * 16) {
            text += kPieces[uKind % uPieces];
        } else if (uKind < 200) {
            text += static_cast<char16_t>(u'0' + uKind % 4);  // ids 0 to 3 and their runs
        } else if (uKind < 250) {
            text += static_cast<char16_t>((pIn->U8() << 8) | pIn->U8());
        } else {
            text += std::u16string(1900 + pIn->U8(), u'n');  // a line as long as the JVM cuts
        }
    }
    return text;
}

// Every run of digits after a '#': the ids either account could name.
std::vector<jlong> IdsIn(const std::u16string& text) {
    std::vector<jlong> ids;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'#') continue;
        jlong jlId = 0;
        std::size_t j = i + 1;
        for (; j < text.size() && j < i + 19 && text[j] >= u'0' && text[j] <= u'9'; ++j) jlId = jlId * 10 + (text[j] - u'0');
        if (j > i + 1) ids.push_back(jlId);
    }
    return ids;
}

struct Account {
    Utf16Text text;
    std::vector<jlong> mayShow;
    IdSet shown;
};

void Read(const std::u16string& print, const std::u16string* pName, const std::vector<jlong>& ids, Account* pOut) {
    if (!pOut->text.Append(reinterpret_cast<const jchar*>(print.data()), print.size())) std::abort();
    PrintAccount account(&pOut->text, print.size());
    if (!account.Scan()) std::abort();
    if (pName != nullptr && !account.AddName(reinterpret_cast<const jchar*>(pName->data()), pName->size()))
        std::abort();
    if (!account.Shown(&pOut->shown)) std::abort();
    for (const jlong jlId : ids) {
        if (account.MayShow(jlId)) pOut->mayShow.push_back(jlId);
        // Every id shown is one Scan found.
        if (pOut->shown.Contains(jlId) && !account.MayShow(jlId)) std::abort();
    }
}

std::size_t Occurrences(const std::u16string& text, const std::u16string& part) {
    std::size_t uCount = 0;
    for (std::size_t at = text.find(part); at != std::u16string::npos; at = text.find(part, at + 1)) ++uCount;
    return uCount;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t uSize) {
    Bytes in(pData, uSize);
    const std::size_t uSplit = in.U8();
    const std::u16string before = Pieces(&in, in.U8() % 64);
    std::u16string name = Pieces(&in, in.U8() % 24) + u"\n";
    const std::u16string after = Pieces(&in, 64);
    (void)uSplit;

    // A platform thread's block with the name, between two parts of a print, after an empty line.
    const auto Block = [&](const std::u16string& threadName) {
        return before + u"\n\n\"" + threadName + u"\" #7 [45] prio=5 [0x0]\n   java.lang.Thread.State: WAITING\n\n" +
               after;
    };
    const std::u16string forged = Block(name);
    const std::u16string plain = Block(u"plain");
    std::vector<jlong> ids = IdsIn(forged);
    const std::vector<jlong> plainIds = IdsIn(plain);
    ids.insert(ids.end(), plainIds.begin(), plainIds.end());

    Account withName;
    Read(forged, &name, ids, &withName);
    Account unmasked;
    Read(forged, nullptr, ids, &unmasked);
    // Where the quoted name stands in the print only as the thread's own name, the print reads as
    // if the name were plain.
    if (Occurrences(forged, u"\"" + name + u"\"") == 1) {
        Account reference;
        Read(plain, nullptr, ids, &reference);
        for (const jlong jlId : ids) {
            if (withName.shown.Contains(jlId) != reference.shown.Contains(jlId)) std::abort();
        }
    }
    return 0;
}
