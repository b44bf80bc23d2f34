// One virtual thread's entry in the print's shape, from its parts: every text written as the
// JVM gives it, frames as the print writes them, the park blocker after the first frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/virtual/EntryText.h"

namespace {

using corvane::capture::AppendEntry;
using corvane::capture::EntryParts;
using corvane::capture::FrameParts;
using corvane::capture::Utf16Span;
using corvane::capture::Utf16Text;

Utf16Span S(const std::u16string& text) {
    return Utf16Span{reinterpret_cast<const jchar*>(text.data()), text.size(), true};
}

std::u16string Of(const Utf16Text& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.Units()), text.Length());
}

// The texts the spans point into live as long as the test.
struct Texts {
    std::u16string name = u"vt-1";
    std::u16string state = u"WAITING";
    std::u16string cls = u"java.lang.VirtualThread";
    std::u16string method = u"park";
    std::u16string module = u"java.base";
    std::u16string version = u"25.0.3";
    std::u16string file = u"VirtualThread.java";
    std::u16string blocker = u"java.util.concurrent.locks.ReentrantLock$NonfairSync";
};

FrameParts Frame(const Texts& t, bool bModule, bool bVersion, bool bFile, jint jiLine) {
    FrameParts frame;
    frame.className = S(t.cls);
    frame.methodName = S(t.method);
    if (bModule) frame.moduleName = S(t.module);
    if (bVersion) frame.moduleVersion = S(t.version);
    if (bFile) frame.fileName = S(t.file);
    frame.jiLine = jiLine;
    return frame;
}

TEST(EntryText, WritesTheHeaderTheStateAndEachFrameAsThePrintDoes) {
    const Texts t;
    const std::vector<FrameParts> frames = {
        Frame(t, true, true, true, 731),    // a JDK module with its version
        Frame(t, true, false, true, 12),    // a named module without one
        Frame(t, false, false, true, 9),    // the unnamed module
        Frame(t, true, true, false, -2),    // a native method
        Frame(t, false, false, true, -1),   // a file without a line
        Frame(t, false, false, false, -1),  // nothing known
        Frame(t, false, false, false, -2),  // native, no file
        Frame(t, false, false, true, 0),    // line 0 is a line
    };
    EntryParts entry;
    entry.name = S(t.name);
    entry.jlId = 31;
    entry.state = S(t.state);
    entry.pFrames = frames.data();
    entry.uFrames = frames.size();
    Utf16Text text;
    ASSERT_TRUE(AppendEntry(entry, &text));
    EXPECT_EQ(
        u"\"vt-1\" #31 virtual\n"
        u"   java.lang.Thread.State: WAITING\n"
        u"\tat java.lang.VirtualThread.park(java.base@25.0.3/VirtualThread.java:731)\n"
        u"\tat java.lang.VirtualThread.park(java.base/VirtualThread.java:12)\n"
        u"\tat java.lang.VirtualThread.park(VirtualThread.java:9)\n"
        u"\tat java.lang.VirtualThread.park(java.base@25.0.3/Native Method)\n"
        u"\tat java.lang.VirtualThread.park(VirtualThread.java)\n"
        u"\tat java.lang.VirtualThread.park(Unknown Source)\n"
        u"\tat java.lang.VirtualThread.park(Native Method)\n"
        u"\tat java.lang.VirtualThread.park(VirtualThread.java:0)\n"
        u"\n",
        Of(text));
}

TEST(EntryText, ParkBlockerFollowsTheFirstFrame) {
    const Texts t;
    const std::vector<FrameParts> frames = {Frame(t, true, true, true, 1), Frame(t, true, true, true, 2)};
    EntryParts entry;
    entry.name = S(t.name);
    entry.jlId = 7;
    entry.state = S(t.state);
    entry.pFrames = frames.data();
    entry.uFrames = frames.size();
    entry.blockerClass = S(t.blocker);
    entry.uBlockerHash = 0x1b6d3586;
    Utf16Text text;
    ASSERT_TRUE(AppendEntry(entry, &text));
    EXPECT_EQ(
        u"\"vt-1\" #7 virtual\n"
        u"   java.lang.Thread.State: WAITING\n"
        u"\tat java.lang.VirtualThread.park(java.base@25.0.3/VirtualThread.java:1)\n"
        u"\t- parking to wait for  <0x1b6d3586> (a java.util.concurrent.locks.ReentrantLock$NonfairSync)\n"
        u"\tat java.lang.VirtualThread.park(java.base@25.0.3/VirtualThread.java:2)\n"
        u"\n",
        Of(text));
}

TEST(EntryText, AThreadWithoutFramesOrStateIsItsHeader) {
    const std::u16string name;
    EntryParts entry;
    entry.name = S(name);
    entry.jlId = -5;
    Utf16Text text;
    ASSERT_TRUE(AppendEntry(entry, &text));
    EXPECT_EQ(u"\"\" #-5 virtual\n\n", Of(text));
}

TEST(EntryText, NamesAreWrittenUnitForUnit) {
    // A header's shape, a line feed, U+0000, an ANSI colour code, lone halves and a whole pair.
    static constexpr char16_t kName[] = u"q\" #22 prio=5\n\tat x\u0000\u001B[31m\xD83D|\xDE00\U0001F600";
    const std::u16string name(kName, sizeof kName / sizeof kName[0] - 1);
    EntryParts entry;
    entry.name = S(name);
    entry.jlId = 1;
    Utf16Text text;
    ASSERT_TRUE(AppendEntry(entry, &text));
    EXPECT_EQ(u"\"" + name + u"\" #1 virtual\n\n", Of(text));
}

TEST(EntryText, AnEntryThatDoesNotFitLeavesTheTextAsItWas) {
    const Texts t;
    const std::vector<FrameParts> frames = {Frame(t, true, true, true, 1)};
    EntryParts entry;
    entry.name = S(t.name);
    entry.jlId = 7;
    entry.state = S(t.state);
    entry.pFrames = frames.data();
    entry.uFrames = frames.size();
    Utf16Text whole;
    ASSERT_TRUE(AppendEntry(entry, &whole));
    for (std::size_t uLimit = 5; uLimit < whole.Length() + 5; ++uLimit) {
        Utf16Text text(uLimit + 5);
        text.AppendAscii("print");
        EXPECT_EQ(uLimit >= whole.Length(), AppendEntry(entry, &text)) << uLimit;
        EXPECT_EQ(uLimit >= whole.Length() ? whole.Length() + 5 : 5u, text.Length()) << uLimit;
    }
}

}  // namespace
