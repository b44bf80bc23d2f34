// The print's own account of the virtual threads it shows with their frames, read from prints in
// the shapes of JDK 21 to 23 (the Carrying line alone), 24 on (the Mounted section, no name) and
// 21u with the backport (the Mounted line with the name), with running, unmounting and parked
// threads; and names that embed Carrying and Mounted lines, which must neither add a thread nor
// take one away once the walk has handed the account the names it sees.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "capture/virtual/IdSet.h"
#include "capture/virtual/PrintAccount.h"
#include "capture/virtual/Utf16Text.h"

namespace {

using corvane::capture::IdSet;
using corvane::capture::PrintAccount;
using corvane::capture::Utf16Text;

std::u16string Id(long lId) {
    const std::string digits = std::to_string(lId);
    return std::u16string(digits.begin(), digits.end());
}

// A platform thread's block as every release prints it (the header's fields as the JVM writes them).
std::u16string Platform(const std::u16string& name, long lId, const std::u16string& frames = u"") {
    return u"\"" + name + u"\" #" + Id(lId) +
           u" [4321] daemon prio=5 os_prio=0 cpu=1.20ms elapsed=3.40s tid=0x00007f30 nid=4321 waiting on "
           u"condition  [0x00007f2a1c0fe000]\n"
           u"   java.lang.Thread.State: WAITING (parking)\n"
           u"\tat jdk.internal.misc.Unsafe.park(java.base@25.0.3/Native Method)\n" +
           frames + u"\n";
}

// A carrier's header and Carrying line, and its own frames (every release).
std::u16string Carrier(const std::u16string& name, long lCarrierId, long lCarried) {
    return u"\"" + name + u"\" #" + Id(lCarrierId) +
           u" [4400] daemon prio=5 os_prio=0 cpu=900.00ms elapsed=3.40s tid=0x00007f31 nid=4400 runnable  "
           u"[0x00007f2a1c1ff000]\n"
           u"   Carrying virtual thread #" +
           Id(lCarried) +
           u"\n"
           u"\tat jdk.internal.vm.Continuation.run(java.base@25.0.3/Continuation.java:251)\n"
           u"\tat java.lang.VirtualThread.runContinuation(java.base@25.0.3/VirtualThread.java:245)\n"
           u"\tat "
           u"java.util.concurrent.ForkJoinWorkerThread.run(java.base@25.0.3/ForkJoinWorkerThread.java:188)\n";
}

constexpr char16_t kSpinFrames[] =
    u"\tat Spin.loop(Spin.java:12)\n"
    u"\tat java.lang.VirtualThread.run(java.base@25.0.3/VirtualThread.java:466)\n";

// JDK 21 to 23: the Carrying line alone.
std::u16string Carrier21(long lCarrierId, long lCarried) {
    return Carrier(u"ForkJoinPool-1-worker-" + Id(lCarrierId), lCarrierId, lCarried) + u"\n";
}
// JDK 24 on: the Mounted section after the carrier's frames.
std::u16string Carrier25(long lCarrierId, long lCarried, long lMounted = -1) {
    return Carrier(u"ForkJoinPool-1-worker-" + Id(lCarrierId), lCarrierId, lCarried) +
           u"   Mounted virtual thread #" + Id(lMounted < 0 ? lCarried : lMounted) + u"\n" + kSpinFrames +
           u"\n";
}
// 21u with the backport: the Mounted line holds the thread's name.
std::u16string Carrier21u(long lCarrierId, long lCarried, const std::u16string& name) {
    return Carrier(u"ForkJoinPool-1-worker-" + Id(lCarrierId), lCarrierId, lCarried) +
           u"   Mounted virtual thread \"" + name + u"\" #" + Id(lCarried) + u"\n" + kSpinFrames + u"\n";
}

constexpr char16_t kHead[] =
    u"2026-12-13 10:00:00\nFull thread dump OpenJDK 64-Bit Server VM (25.0.3+9-LTS mixed mode, sharing):\n\n"
    u"Threads class SMR info:\n_java_thread_list=0x00007f2a, length=3, elements={\n0x00007f30, "
    u"0x00007f31\n}\n\n";
constexpr char16_t kTail[] =
    u"\"VM Thread\" os_prio=0 cpu=2.00ms elapsed=3.40s tid=0x00007f01 nid=4300 runnable\n\n"
    u"JNI global refs: 14, weak refs: 0\n\n";

struct Read {
    std::set<long> mayShow;  // of the ids asked about
    std::set<long> shown;
};

// Reads print (kHead and kTail around it) with the names added; asks MayShow and Shown about ids.
Read ReadPrint(const std::u16string& print, const std::vector<std::u16string>& names,
               const std::set<long>& ids) {
    const std::u16string whole = kHead + print + kTail;
    Utf16Text text;
    EXPECT_TRUE(text.Append(reinterpret_cast<const jchar*>(whole.data()), whole.size()));
    PrintAccount account(&text, whole.size());
    EXPECT_TRUE(account.Scan());
    for (const std::u16string& name : names) {
        EXPECT_TRUE(account.AddName(reinterpret_cast<const jchar*>(name.data()), name.size()));
    }
    // Text appended after the print (the walk's entries) is no part of it.
    EXPECT_TRUE(text.AppendAscii(
        "\"vt\" #77 virtual\n   Carrying virtual thread #77\n   Mounted virtual thread #77\n"));
    Read read;
    IdSet shown;
    EXPECT_TRUE(account.Shown(&shown));
    for (const long lId : ids) {
        if (account.MayShow(lId)) read.mayShow.insert(lId);
        if (shown.Contains(lId)) read.shown.insert(lId);
    }
    return read;
}

const std::set<long> kIds{20, 21, 22, 30, 31, 32, 41, 42, 77, 99};

struct Case {
    const char* pLabel;
    std::u16string print;
    std::vector<std::u16string> names;  // the names the walk sees holding line feeds
    std::set<long> mayShow;
    std::set<long> shown;
};

void PrintTo(const Case& c, std::ostream* pOut) { *pOut << c.pLabel; }

class PrintAccountTest : public ::testing::TestWithParam<Case> {};

TEST_P(PrintAccountTest, ShowsWhatTheBlocksShow) {
    const Case& one = GetParam();
    const Read read = ReadPrint(one.print, one.names, kIds);
    EXPECT_EQ(one.mayShow, read.mayShow) << one.pLabel;
    EXPECT_EQ(one.shown, read.shown) << one.pLabel;
}

const std::u16string kLong(1900, u'n');

// A platform thread whose name forges a carrier's lines for thread 41, ended by a line feed so
// that the rest of its real header starts a line of its own.
const std::u16string kForger = u"x\n   Carrying virtual thread #41\n   Mounted virtual thread #41\n";
// One whose name forges a whole block (an empty line, a header, both lines).
const std::u16string kBlockForger =
    u"y\n\n\"ForkJoinPool-9-worker-1\" #5 [6] daemon prio=5 [0x0]\n   Carrying virtual thread #42\n"
    u"\tat Fake.frame(Fake.java:1)\n   Mounted virtual thread #42\n";

INSTANTIATE_TEST_SUITE_P(
    Shapes, PrintAccountTest,
    ::testing::Values(
        Case{"no virtual thread mounted", Platform(u"main", 1), {}, {}, {}},
        Case{"JDK 21 to 23: the Carrying line alone shows no frames",
             Platform(u"main", 1) + Carrier21(20, 31) + Carrier21(21, 32),
             {},
             {31, 32},
             {}},
        Case{"JDK 24 on: each Mounted section shows its thread",
             Platform(u"main", 1) + Carrier25(20, 31) + Carrier25(21, 32) + Carrier21(22, 41),
             {},
             {31, 32, 41},
             {31, 32}},
        Case{"unmounting: the carrier's own identity on both lines (no virtual thread shown)",
             Carrier25(20, 20) + Carrier25(21, 31),
             {},
             {20, 31},
             {20, 31}},
        Case{"a Mounted line naming another thread than the Carrying line claims nothing",
             Carrier25(20, 31, 32),
             {},
             {31},
             {}},
        Case{"a Mounted section outside a carrier's block claims nothing",
             Platform(u"main", 1, u"   Mounted virtual thread #31\n\tat Spin.loop(Spin.java:12)\n"),
             {},
             {},
             {}},
        Case{"21u's form with the name",
             Carrier21u(20, 31, u"worker one") + Carrier21u(21, 32, u""),
             {},
             {31, 32},
             {31, 32}},
        Case{"21u's form: a name holding a quote and another id",
             Carrier21u(20, 31, u"a\" #99"),
             {},
             {31},
             {31}},
        Case{"21u's form cut short by the JVM before the id",
             Carrier(u"ForkJoinPool-1-worker-1", 20, 31) + u"   Mounted virtual thread \"" + kLong + u"\n\n",
             {},
             {31},
             {31}},
        Case{"21u's form without its id yet short: not the JVM's cut",
             Carrier(u"ForkJoinPool-1-worker-1", 20, 31) + u"   Mounted virtual thread \"short\n\n",
             {},
             {31},
             {}},
        Case{"a name forging the lines of a carrier: seen by the walk, it forges nothing",
             Platform(kForger, 12) + Carrier21(20, 31),
             {kForger},
             {31, 41},
             {}},
        Case{"the same name unseen by the walk (ended meanwhile) is taken for the JVM's",
             Platform(kForger, 12) + Carrier21(20, 31),
             {},
             {31, 41},
             {41}},
        Case{"a name forging a whole block",
             Platform(kBlockForger, 12) + Carrier25(20, 31),
             {kBlockForger},
             {31, 42},
             {31}},
        Case{
            "a carrier's name holding line feeds breaks no block once seen",
            Carrier(u"Fork\nJoin\n\nPool", 20, 31) + u"   Mounted virtual thread #31\n" + kSpinFrames + u"\n",
            {u"Fork\nJoin\n\nPool"},
            {31},
            {31}},
        Case{
            "the same carrier's name unseen: the thread is not taken as shown (described again)",
            Carrier(u"Fork\nJoin\n\nPool", 20, 31) + u"   Mounted virtual thread #31\n" + kSpinFrames + u"\n",
            {},
            {31},
            {}},
        Case{"21u's form: the mounted thread's own name holding an empty line and a forged line",
             Carrier21u(20, 31, u"a\n\n   Mounted virtual thread #41\n") + Carrier21(21, 41),
             {u"a\n\n   Mounted virtual thread #41\n"},
             {31, 41},
             {31}},
        Case{"names without line feeds are no masks",
             Carrier25(20, 31),
             {u"ForkJoinPool-1-worker-20"},
             {31},
             {31}}));

TEST(PrintAccount, AnEmptyPrintOrOneWithoutLineFeedsShowsNothing) {
    for (const std::u16string& print :
         {std::u16string(), std::u16string(u"   Carrying virtual thread #31")}) {
        Utf16Text text;
        ASSERT_TRUE(text.Append(reinterpret_cast<const jchar*>(print.data()), print.size()));
        PrintAccount account(&text, print.size());
        ASSERT_TRUE(account.Scan());
        EXPECT_EQ(!print.empty(), account.MayShowAny());
        IdSet shown;
        ASSERT_TRUE(account.Shown(&shown));
        EXPECT_FALSE(shown.Contains(31));
    }
}

TEST(PrintAccount, IdsBeyondAJlongOrNotDecimalAreNone) {
    const std::u16string print = Carrier21(20, 31) +
                                 u"\"c\" #1 [1] [0x0]\n   Carrying virtual thread #9223372036854775808\n\n" +
                                 u"\"d\" #2 [1] [0x0]\n   Carrying virtual thread #3x\n\n" +
                                 u"\"e\" #3 [1] [0x0]\n   Carrying virtual thread #9223372036854775807\n" +
                                 u"   Mounted virtual thread #9223372036854775807\n\n";
    Utf16Text text;
    ASSERT_TRUE(text.Append(reinterpret_cast<const jchar*>(print.data()), print.size()));
    PrintAccount account(&text, print.size());
    ASSERT_TRUE(account.Scan());
    IdSet shown;
    ASSERT_TRUE(account.Shown(&shown));
    EXPECT_TRUE(account.MayShow(31));
    EXPECT_TRUE(shown.Contains(9223372036854775807LL));
    EXPECT_FALSE(account.MayShow(3));
}

}  // namespace
