// Fuzzes the formatter of the capture's virtual-thread entries (capture/virtual/EntryText):
// arbitrary UTF-16 names, states, frames and park blockers, as the application and the JVM
// control them, appended after a text of arbitrary length into a text with an arbitrary limit.
// The entry must be exactly what a plain reference formatter below writes, or, where the limit
// leaves no room for all of it, the text must be left as it was. Nothing is read out of bounds.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "capture/virtual/EntryText.h"
#include "capture/virtual/Utf16Text.h"

namespace {

using corvane::capture::AppendEntry;
using corvane::capture::EntryParts;
using corvane::capture::FrameParts;
using corvane::capture::Utf16Span;
using corvane::capture::Utf16Text;

// Takes the fuzzer's bytes front to back; past the end it answers zeros.
class Bytes {
public:
    Bytes(const std::uint8_t* pData, std::size_t uSize) : m_pData(pData), m_uSize(uSize) {}
    std::uint8_t U8() { return m_uAt < m_uSize ? m_pData[m_uAt++] : 0; }
    std::uint64_t U64() {
        std::uint64_t ul = 0;
        for (int i = 0; i < 8; ++i) ul = (ul << 8) | U8();
        return ul;
    }
    std::uint32_t U32() { return static_cast<std::uint32_t>(U64() >> 32); }
    std::u16string Units(std::size_t uCount) {
        std::u16string units;
        for (std::size_t i = 0; i < uCount; ++i) {
            const auto uHigh = static_cast<unsigned>(U8());
            units += static_cast<char16_t>((uHigh << 8) | U8());
        }
        return units;
    }
    // A text that may be absent: a flag byte (odd: present), a length and its units.
    std::optional<std::u16string> Text() {
        if ((U8() & 1) == 0) return std::nullopt;
        return Units(U8() % 48);
    }

private:
    const std::uint8_t* m_pData;
    std::size_t m_uSize;
    std::size_t m_uAt = 0;
};

struct Frame {
    std::optional<std::u16string> className, methodName, moduleName, moduleVersion, fileName;
    std::int32_t line;
};

std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::u16string Or(const std::optional<std::u16string>& text) { return text ? *text : std::u16string(); }

// The entry as the print's shape says it, written the plain way.
std::u16string Reference(const std::u16string& name, std::int64_t jlId,
                         const std::optional<std::u16string>& state, const std::vector<Frame>& frames,
                         const std::optional<std::u16string>& blocker, std::uint32_t uHash) {
    std::u16string out = u"\"" + name + u"\" #" + Ascii(std::to_string(jlId)) + u" virtual\n";
    if (state) out += u"   java.lang.Thread.State: " + *state + u"\n";
    char aHex[16];
    std::snprintf(aHex, sizeof aHex, "%x", uHash);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        out += u"\tat " + Or(f.className) + u"." + Or(f.methodName) + u"(";
        if (f.moduleName) out += *f.moduleName + (f.moduleVersion ? u"@" + *f.moduleVersion : u"") + u"/";
        if (f.line == -2) {
            out += u"Native Method";
        } else if (f.fileName) {
            out += *f.fileName + (f.line != -1 ? u":" + Ascii(std::to_string(f.line)) : u"");
        } else {
            out += u"Unknown Source";
        }
        out += u")\n";
        if (i == 0 && blocker)
            out += u"\t- parking to wait for  <0x" + Ascii(aHex) + u"> (a " + *blocker + u")\n";
    }
    return out + u"\n";
}

Utf16Span Span(const std::optional<std::u16string>& text) {
    if (!text) return Utf16Span{};
    return Utf16Span{reinterpret_cast<const jchar*>(text->data()), text->size(), true};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t uSize) {
    Bytes in(pData, uSize);
    const std::uint8_t uLimitChoice = in.U8();
    const std::u16string before = in.Units(in.U8() % 16);
    const auto jlId = static_cast<std::int64_t>(in.U64());
    const std::uint32_t uHash = in.U32();
    const std::u16string name = in.Units(in.U8());
    const std::optional<std::u16string> state = in.Text();
    const std::optional<std::u16string> blocker = in.Text();
    std::vector<Frame> frames(in.U8() % 12);
    for (Frame& f : frames) {
        f.className = in.Text();
        f.methodName = in.Text();
        f.moduleName = in.Text();
        f.moduleVersion = in.Text();
        f.fileName = in.Text();
        // Mostly the lines that mean something (-2, -1, 0), else any.
        const std::uint8_t uKind = in.U8();
        f.line = uKind < 64 ? static_cast<std::int32_t>(uKind % 3) - 2 : static_cast<std::int32_t>(in.U32());
    }

    std::vector<FrameParts> parts(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        parts[i] =
            FrameParts{Span(frames[i].className),     Span(frames[i].methodName), Span(frames[i].moduleName),
                       Span(frames[i].moduleVersion), Span(frames[i].fileName),   frames[i].line};
    }
    EntryParts entry;
    entry.name = Utf16Span{reinterpret_cast<const jchar*>(name.data()), name.size(), true};
    entry.jlId = jlId;
    entry.state = Span(state);
    entry.pFrames = parts.data();
    entry.uFrames = parts.size();
    entry.blockerClass = Span(blocker);
    entry.uBlockerHash = uHash;

    const std::u16string expected = Reference(name, jlId, state, frames, blocker, uHash);
    // Below 128: a limit somewhere around the whole text's length, so both outcomes are met.
    const std::size_t uWhole = before.size() + expected.size();
    const std::size_t uLimit = uLimitChoice < 128 ? uWhole - std::min(uWhole, std::size_t{64}) + uLimitChoice
                                                  : corvane::capture::kMaxJavaStringUnits;
    Utf16Text text(uLimit);
    if (!text.Append(reinterpret_cast<const jchar*>(before.data()), before.size())) {
        if (before.size() <= uLimit) std::abort();
        return 0;
    }
    const bool bAppended = AppendEntry(entry, &text);
    const std::u16string got(reinterpret_cast<const char16_t*>(text.Units()), text.Length());
    if (bAppended != (uWhole <= uLimit)) std::abort();
    if (got != (bAppended ? before + expected : before)) std::abort();
    return 0;
}
