// The virtual threads a capture adds after the JVM's print, walked through a stand-in JVM
// (tests/fakes/FakeJni.h, FakeJavaThreads): each one whose frames the print does not show once,
// in the print's shape, by the print's own account on every release's print; platform threads
// and the threads the print shows left to it, whatever names the threads have; a thread the JVM
// cannot describe left out alone and counted; the answer made once, or the print as it was; no
// thread and no walk where the JVM never made a virtual thread; the line that says what is
// missing, with the entries made before.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "capture/CaptureTexts.h"
#include "capture/virtual/AttachedThread_testing.h"
#include "capture/virtual/WithVirtualThreads.h"
#include "tests/fakes/FakeJni.h"

namespace {

using corvane::capture::AttachedThreadsStarted;
using corvane::capture::kFallback;
using corvane::capture::WithVirtualThreads;
using corvane::test::FakeContainer;
using corvane::test::FakeEnv;
using corvane::test::FakeFrame;
using corvane::test::FakeThread;

constexpr jint kJni21 = 0x00150000;
constexpr char kPrint[] =
    "Full thread dump (stand-in):\n\n\"main\" #1 prio=5\n\tat Main.main(Main.java:3)\n\n"
    "JNI global refs: 4, weak refs: 0\n\n";

FakeThread Parked(std::u16string name, jlong jlId) {
    FakeThread thread;
    thread.name = std::move(name);
    thread.id = jlId;
    thread.frames = {
        FakeFrame{u"java.lang.VirtualThread", u"park", u"java.base", u"25.0.3", u"VirtualThread.java", 731},
        FakeFrame{u"Work", u"run", std::nullopt, std::nullopt, u"Work.java", 9},
    };
    return thread;
}

FakeThread Platform(std::u16string name, jlong jlId) {
    FakeThread thread = Parked(std::move(name), jlId);
    thread.isVirtual = false;
    thread.state = u"RUNNABLE";
    return thread;
}

// The omission line with these reasons.
std::string Omitted(const std::string& reasons) { return "Virtual threads not listed: " + reasons + "\n"; }

// The entry of a thread made by Parked.
std::string EntryOf(const std::string& name, jlong jlId) {
    return "\"" + name + "\" #" + std::to_string(jlId) +
           " virtual\n"
           "   java.lang.Thread.State: WAITING\n"
           "\tat java.lang.VirtualThread.park(java.base@25.0.3/VirtualThread.java:731)\n"
           "\tat Work.run(Work.java:9)\n\n";
}

class WithVirtualThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_env.version = kJni21;
        m_env.java.present = true;
        m_env.java.containers = {FakeContainer{}};
    }

    // Adds a thread to a container (0: the root); answers its index.
    int Add(FakeThread thread, int iContainer = 0) {
        m_env.java.threads.push_back(std::move(thread));
        const int iThread = static_cast<int>(m_env.java.threads.size()) - 1;
        m_env.java.containers.at(static_cast<std::size_t>(iContainer)).threads.push_back(iThread);
        return iThread;
    }
    // Adds a container below iParent; answers its index.
    int AddContainer(int iParent = 0) {
        m_env.java.containers.emplace_back();
        const int iContainer = static_cast<int>(m_env.java.containers.size()) - 1;
        m_env.java.containers.at(static_cast<std::size_t>(iParent)).children.push_back(iContainer);
        return iContainer;
    }

    // Captures with print as the JVM's print; m_jstrPrint is its reference.
    std::string Capture(const std::string& print = kPrint) {
        m_jstrPrint = m_env.NewString(print);
        m_jstrAnswer = WithVirtualThreads(m_env.env(), m_jstrPrint);
        EXPECT_FALSE(m_env.exceptionPending);
        EXPECT_EQ(0, m_env.globalRefsHeld);
        return m_env.TextOf(m_jstrAnswer);
    }
    bool PrintDeleted() const {
        return std::count(m_env.deletedLocalRefs.begin(), m_env.deletedLocalRefs.end(), m_jstrPrint) != 0;
    }

    FakeEnv m_env;
    jstring m_jstrPrint = nullptr;
    jstring m_jstrAnswer = nullptr;
};

TEST_F(WithVirtualThreadsTest, BeforeJdk19NothingIsAskedAndThePrintIsTheAnswer) {
    m_env.version = 0x000a0000;
    Add(Parked(u"vt-1", 31));
    EXPECT_EQ(kPrint, Capture());
    EXPECT_EQ(m_jstrPrint, m_jstrAnswer);
    EXPECT_EQ(0, m_env.javaVm().attaches) << "no thread was started";
    EXPECT_EQ(0, m_env.exceptionsRaised) << "no class was looked up";
}

TEST_F(WithVirtualThreadsTest, AJvmWithoutThreadContainersAnswersThePrint) {
    m_env.java.present = false;
    EXPECT_EQ(kPrint, Capture());
    EXPECT_EQ(m_jstrPrint, m_jstrAnswer);
    EXPECT_FALSE(PrintDeleted());
}

TEST_F(WithVirtualThreadsTest, AnyMemberMissingMeansNoVirtualThreads) {
    Add(Parked(u"vt-1", 31));
    for (const char* pMissing : {"java/lang/VirtualThread", "threadId", "children", "toArray",
                                 "moduleVersion", "getBlocker", "identityHashCode"}) {
        m_env.java.missing = pMissing;
        EXPECT_EQ(kPrint, Capture()) << pMissing;
        EXPECT_EQ(m_jstrPrint, m_jstrAnswer) << pMissing;
        EXPECT_EQ(0, m_env.java.stackTraces) << pMissing;
    }
}

TEST_F(WithVirtualThreadsTest, EveryContainersVirtualThreadsFollowThePrintOnceEach) {
    Add(Platform(u"main", 1));
    Add(Parked(u"vt-root", 31));
    const int iExecutor = AddContainer();
    Add(Parked(u"vt-executor", 32), iExecutor);
    const int iScope = AddContainer(iExecutor);
    Add(Parked(u"vt-scope", 33), iScope);
    Add(Platform(u"pool-worker", 34), iExecutor);

    EXPECT_EQ(
        std::string(kPrint) + EntryOf("vt-root", 31) + EntryOf("vt-executor", 32) + EntryOf("vt-scope", 33),
        Capture());
    EXPECT_TRUE(PrintDeleted()) << "the print's reference goes before the answer is made";
    EXPECT_EQ(3, m_env.java.stackTraces) << "no platform thread's stack is taken";
    EXPECT_EQ(3, m_env.java.nameReads)
        << "no platform thread's name is read where the print shows no carrier";
    EXPECT_EQ(1, m_env.javaVm().attaches);
    EXPECT_EQ(1, m_env.javaVm().detaches);
    EXPECT_EQ("Corvane capture", m_env.javaVm().attachedName);
}

TEST_F(WithVirtualThreadsTest, AThreadReachedThroughTwoContainersIsListedOnce) {
    const int iThread = Add(Parked(u"vt-1", 31));
    const int iScope = AddContainer();
    m_env.java.containers[static_cast<std::size_t>(iScope)].threads.push_back(iThread);
    EXPECT_EQ(std::string(kPrint) + EntryOf("vt-1", 31), Capture());
    EXPECT_EQ(1, m_env.java.stackTraces);
}

// A carrier's block: its header, its Carrying line, its own frames, and (JDK 24 on, or 21u with
// the backport) the Mounted line and the mounted thread's frames.
std::string CarrierBlock(const std::string& name, jlong jlCarrier, jlong jlCarried,
                         const std::string& mounted) {
    return "\"" + name + "\" #" + std::to_string(jlCarrier) +
           " [4400] daemon prio=5 os_prio=0 cpu=9.00ms elapsed=1.00s tid=0x7f31 nid=4400 runnable  "
           "[0x7f2a1c1ff000]\n"
           "   Carrying virtual thread #" +
           std::to_string(jlCarried) +
           "\n"
           "\tat jdk.internal.vm.Continuation.run(java.base@25.0.3/Continuation.java:251)\n" +
           (mounted.empty() ? "" : mounted + "\n\tat Spin.loop(Spin.java:12)\n") + "\n";
}

std::string PrintOf(const std::string& blocks) {
    return "Full thread dump (stand-in):\n\n" + blocks + "JNI global refs: 4, weak refs: 0\n\n";
}

FakeThread Running(std::u16string name, jlong jlId) {
    FakeThread thread = Parked(std::move(name), jlId);
    thread.state = u"RUNNABLE";
    thread.frames = {FakeFrame{u"Spin", u"loop", std::nullopt, std::nullopt, u"Spin.java", 12}};
    return thread;
}

std::string RunningEntryOf(const std::string& name, jlong jlId) {
    return "\"" + name + "\" #" + std::to_string(jlId) +
           " virtual\n   java.lang.Thread.State: RUNNABLE\n\tat Spin.loop(Spin.java:12)\n\n";
}

// Three carriers: worker-1 runs vt-running (31), worker-2 is between two virtual threads and
// carries its own identity (the JVM switches it while a thread unmounts), worker-3 carries
// nothing. vt-unmounting (32) and vt-parked (33) are off their carriers. Each release's print
// shape: each thread once, with its own frames.
TEST_F(WithVirtualThreadsTest, EachReleasesPrintHasEveryThreadOnceWithItsFrames) {
    Add(Platform(u"ForkJoinPool-1-worker-1", 20));
    Add(Platform(u"ForkJoinPool-1-worker-2", 21));
    Add(Running(u"vt-running", 31));
    Add(Parked(u"vt-unmounting", 32));
    Add(Parked(u"vt-parked", 33));
    struct Shape {
        const char* pRelease;
        std::string mounted31;  // the Mounted line for vt-running, or none
        std::string mounted21;
    };
    for (const Shape& shape :
         {Shape{"21 to 23: the Carrying line alone", "", ""},
          Shape{"24 on", "   Mounted virtual thread #31", "   Mounted virtual thread #21"},
          Shape{"21u with the name", "   Mounted virtual thread \"vt-running\" #31",
                "   Mounted virtual thread \"ForkJoinPool-1-worker-2\" #21"}}) {
        const std::string print = PrintOf(CarrierBlock("ForkJoinPool-1-worker-1", 20, 31, shape.mounted31) +
                                          CarrierBlock("ForkJoinPool-1-worker-2", 21, 21, shape.mounted21));
        const std::string entries = EntryOf("vt-unmounting", 32) + EntryOf("vt-parked", 33);
        if (shape.mounted31.empty()) {
            // The thread the print shows only as a Carrying line is described, with its frames.
            EXPECT_EQ(print + entries + RunningEntryOf("vt-running", 31), Capture(print)) << shape.pRelease;
        } else {
            EXPECT_EQ(print + entries, Capture(print)) << shape.pRelease;
        }
    }
}

// What the print shows decides, not what the thread does when the walk reaches it: shown running
// at the print and parked since, it is the print's; parked at the print and running since, it is
// described.
TEST_F(WithVirtualThreadsTest, WhatMovesAfterThePrintIsStillOnce) {
    Add(Platform(u"ForkJoinPool-1-worker-1", 20));
    Add(Parked(u"vt-shown-then-parked", 31));
    Add(Running(u"vt-parked-then-running", 32));
    const std::string print =
        PrintOf(CarrierBlock("ForkJoinPool-1-worker-1", 20, 31, "   Mounted virtual thread #31"));
    EXPECT_EQ(print + RunningEntryOf("vt-parked-then-running", 32), Capture(print));
}

// Names embedding Carrying and Mounted lines: a platform thread's name forging a carrier of
// vt-hidden (41), one forging a whole block for 42, the carrier's own name holding line feeds
// and an empty line, and the mounted thread's name (21u's form) holding a forged line. No thread
// is hidden and none doubled.
TEST_F(WithVirtualThreadsTest, NoNameForgesOrHidesAThread) {
    const std::string forger = "x\n   Carrying virtual thread #41\n   Mounted virtual thread #41\n";
    const std::string blockForger =
        "y\n\n\"ForkJoinPool-9-worker-1\" #5 [6] daemon prio=5 [0x0]\n   Carrying virtual thread #42\n"
        "   Mounted virtual thread #42\n";
    const std::string carrierName = "Fork\nJoin\n\nPool-1-worker-1";
    const std::string mountedName = "vt\n\n   Mounted virtual thread #43\n";
    Add(Platform(std::u16string(forger.begin(), forger.end()), 10));
    Add(Platform(std::u16string(blockForger.begin(), blockForger.end()), 11));
    Add(Platform(std::u16string(carrierName.begin(), carrierName.end()), 20));
    Add(Platform(u"ForkJoinPool-1-worker-2", 21));
    Add(Running(u"vt-running", 31));
    Add(Running(std::u16string(mountedName.begin(), mountedName.end()), 32));
    Add(Parked(u"vt-hidden", 41));
    Add(Parked(u"vt-hidden-too", 42));
    Add(Parked(u"vt-hidden-three", 43));
    const std::string platform =
        " [9] prio=5 os_prio=0 tid=0x1 nid=9 waiting  [0x0]\n   java.lang.Thread.State: WAITING\n\n";
    const std::string print =
        PrintOf("\"" + forger + "\" #10" + platform + "\"" + blockForger + "\" #11" + platform +
                CarrierBlock(carrierName, 20, 31, "   Mounted virtual thread #31") +
                CarrierBlock("ForkJoinPool-1-worker-2", 21, 32,
                             "   Mounted virtual thread \"" + mountedName + "\" #32"));
    // 41 and 42, on Carrying lines (forged ones), are held until the names are known.
    EXPECT_EQ(
        print + EntryOf("vt-hidden-three", 43) + EntryOf("vt-hidden", 41) + EntryOf("vt-hidden-too", 42),
        Capture(print));
}

// Without a reference to hold a thread the print may show, it is decided at once.
TEST_F(WithVirtualThreadsTest, AThreadThatCannotBeHeldIsDecidedAtOnce) {
    Add(Running(u"vt-shown", 31));
    Add(Running(u"vt-carried", 32));
    m_env.failNewGlobalRef = true;
    const std::string print =
        PrintOf(CarrierBlock("ForkJoinPool-1-worker-1", 20, 31, "   Mounted virtual thread #31") +
                CarrierBlock("ForkJoinPool-1-worker-2", 21, 32, ""));
    EXPECT_EQ(print + RunningEntryOf("vt-carried", 32), Capture(print));
}

TEST_F(WithVirtualThreadsTest, AThreadTheJvmCannotDescribeIsLeftOutAlone) {
    Add(Parked(u"vt-1", 31));
    FakeThread failing = Parked(u"vt-failing", 32);
    failing.stackThrows = true;
    Add(failing);
    Add(Parked(u"vt-3", 33));
    EXPECT_EQ(std::string(kPrint) + EntryOf("vt-1", 31) + EntryOf("vt-3", 33) +
                  Omitted("1 the JVM could not describe"),
              Capture());
    EXPECT_EQ(1, m_env.exceptionsRaised);
}

TEST_F(WithVirtualThreadsTest, AThreadWhoseFramesFindNoRoomIsLeftOutAlone) {
    Add(Parked(u"vt-1", 31));
    m_env.failEnsureLocalCapacity = true;
    EXPECT_EQ(std::string(kPrint) + Omitted("1 the JVM could not describe"), Capture());
    EXPECT_EQ(1, m_env.exceptionsRaised);
}

TEST_F(WithVirtualThreadsTest, AThreadThatEndedMeanwhileIsLeftOut) {
    FakeThread ended = Parked(u"vt-ended", 31);
    ended.state = u"TERMINATED";
    ended.frames.clear();
    Add(ended);
    Add(Parked(u"vt-2", 32));
    EXPECT_EQ(std::string(kPrint) + EntryOf("vt-2", 32), Capture());
}

TEST_F(WithVirtualThreadsTest, AThreadNotYetRunIsItsHeaderAndState) {
    FakeThread started = Parked(u"vt-started", 31);
    started.state = u"RUNNABLE";
    started.frames.clear();
    Add(started);
    EXPECT_EQ(std::string(kPrint) + "\"vt-started\" #31 virtual\n   java.lang.Thread.State: RUNNABLE\n\n",
              Capture());
}

TEST_F(WithVirtualThreadsTest, AContainerThatCannotBeListedIsPassedOverAndSaidToBe) {
    const int iBroken = AddContainer();
    m_env.java.containers[static_cast<std::size_t>(iBroken)].threadsThrow = true;
    Add(Parked(u"vt-inner", 33), AddContainer(iBroken));
    const int iNoChildren = AddContainer();
    m_env.java.containers[static_cast<std::size_t>(iNoChildren)].childrenThrow = true;
    Add(Parked(u"vt-sibling", 34), iNoChildren);
    Add(Parked(u"vt-root", 31));
    EXPECT_EQ(std::string(kPrint) + EntryOf("vt-root", 31) + EntryOf("vt-inner", 33) +
                  EntryOf("vt-sibling", 34) + Omitted("those of a thread container the JVM could not list"),
              Capture());
}

TEST_F(WithVirtualThreadsTest, ThePrintsParkBlockerLineForWaitingThreadsOnly) {
    FakeThread waiting = Parked(u"vt-waiting", 31);
    waiting.blockerClass = u"java.util.concurrent.CountDownLatch$Sync";
    waiting.blockerHash = 0x5e9f23b4;
    Add(waiting);
    FakeThread runnable = Parked(u"vt-runnable", 32);
    runnable.state = u"RUNNABLE";
    runnable.blockerClass = u"Stale";
    Add(runnable);
    EXPECT_EQ(std::string(kPrint) +
                  "\"vt-waiting\" #31 virtual\n"
                  "   java.lang.Thread.State: WAITING\n"
                  "\tat java.lang.VirtualThread.park(java.base@25.0.3/VirtualThread.java:731)\n"
                  "\t- parking to wait for  <0x5e9f23b4> (a java.util.concurrent.CountDownLatch$Sync)\n"
                  "\tat Work.run(Work.java:9)\n\n"
                  "\"vt-runnable\" #32 virtual\n"
                  "   java.lang.Thread.State: RUNNABLE\n"
                  "\tat java.lang.VirtualThread.park(java.base@25.0.3/VirtualThread.java:731)\n"
                  "\tat Work.run(Work.java:9)\n\n",
              Capture());
}

TEST_F(WithVirtualThreadsTest, NamesComeOutUnitForUnit) {
    static constexpr char16_t kName[] = u"h\" #22 daemon\n\u0000\u001B[1m\xDC00";
    const std::u16string name(kName, sizeof kName / sizeof kName[0] - 1);
    Add(Parked(name, 22));
    Capture();
    const std::u16string units = *m_env.UnitsOf(m_jstrAnswer);
    const std::u16string header = u"\"" + name + u"\" #22 virtual\n";
    EXPECT_NE(std::u16string::npos, units.find(header));
}

// Without heap for the whole answer: the print and the line saying the entries are missing,
// else the print alone, else the fallback text.
TEST_F(WithVirtualThreadsTest, AnAnswerTheJvmCannotMakeLeavesThePrintMadeAgainAndSaysSo) {
    Add(Parked(u"vt-1", 31));
    m_env.java.trackAllThreads = false;
    m_env.java.countedVirtual = 2;
    m_env.failNewString = 1;
    EXPECT_EQ(
        std::string(kPrint) +
            Omitted(
                "2 started directly, which the JVM counts but does not list (-Djdk.trackAllThreads=false); "
                "the rest, no memory was left for them"),
        Capture());
    EXPECT_NE(m_jstrPrint, m_jstrAnswer);
    m_env.failNewString = 2;
    EXPECT_EQ(kPrint, Capture());
    m_env.failNewString = 3;
    EXPECT_EQ(kFallback, Capture());
}

// The JVM never made a virtual thread (java.lang.VirtualThread was never initialised): the
// print is the answer, and no thread is started, none attached, no container walked.
TEST_F(WithVirtualThreadsTest, AJvmThatNeverMadeAVirtualThreadGetsNoThreadAndNoWalk) {
    Add(Platform(u"main", 1));
    m_env.java.virtualThreadInitialised = false;
    const int iStartedBefore = AttachedThreadsStarted();
    EXPECT_EQ(kPrint, Capture());
    EXPECT_EQ(m_jstrPrint, m_jstrAnswer);
    EXPECT_EQ(1, m_env.java.initialisationAsks);
    EXPECT_EQ(iStartedBefore, AttachedThreadsStarted()) << "a thread was started";
    EXPECT_EQ(0, m_env.javaVm().attaches);
    EXPECT_EQ(0, m_env.java.rootCalls) << "the containers were walked";
    EXPECT_EQ(0, m_env.exceptionsRaised);
}

// Wherever the signal cannot say (the class was initialised, or any member it reads is not
// there), the walk runs as ever and finds the threads.
TEST_F(WithVirtualThreadsTest, WhereTheSignalCannotSayTheWalkRuns) {
    Add(Parked(u"vt-1", 31));
    struct Case {
        const char* pLabel;
        const char* pMissing;
        bool bInitialised;
    };
    for (const Case& one :
         {Case{"initialised", "", true}, Case{"no ClassLoader", "java/lang/ClassLoader", false},
          Case{"no findBootstrapClass", "findBootstrapClass", false},
          Case{"no Unsafe", "jdk/internal/misc/Unsafe", false}, Case{"no theUnsafe", "theUnsafe", false},
          Case{"no shouldBeInitialized0", "shouldBeInitialized0", false}}) {
        m_env.java.missing = one.pMissing;
        m_env.java.virtualThreadInitialised = one.bInitialised;
        m_env.java.rootCalls = 0;
        const int iStartedBefore = AttachedThreadsStarted();
        EXPECT_EQ(std::string(kPrint) + EntryOf("vt-1", 31), Capture()) << one.pLabel;
        EXPECT_EQ(iStartedBefore + 1, AttachedThreadsStarted()) << one.pLabel;
        EXPECT_EQ(1, m_env.java.rootCalls) << one.pLabel;
    }
}

// No thread could be started or attached for the walk: the print, and the line saying so.
TEST_F(WithVirtualThreadsTest, NoThreadForTheWalkIsSaid) {
    Add(Parked(u"vt-1", 31));
    m_env.javaVm().refuseAttach = true;
    EXPECT_EQ(std::string(kPrint) + Omitted("any there are, no thread could be started to find them"),
              Capture());
    EXPECT_TRUE(PrintDeleted());
}

// With -Djdk.trackAllThreads=false the root container lists its platform threads only and
// counts the virtual threads started directly: those of other containers are listed, and the
// line gives the count of the others.
TEST_F(WithVirtualThreadsTest, ACountingRootContainersThreadsAreSaidWithTheirCount) {
    m_env.java.trackAllThreads = false;
    m_env.java.countedVirtual = 7;
    Add(Platform(u"main", 1));
    Add(Platform(u"worker", 2));
    Add(Parked(u"vt-executor", 32), AddContainer());
    EXPECT_EQ(
        std::string(kPrint) + EntryOf("vt-executor", 32) +
            Omitted(
                "7 started directly, which the JVM counts but does not list (-Djdk.trackAllThreads=false)"),
        Capture());
    m_env.java.countedVirtual = 0;
    EXPECT_EQ(std::string(kPrint) + EntryOf("vt-executor", 32), Capture()) << "none counted: nothing missing";
}

// The walk runs out of memory midway (here its next container's local frame): the entries
// made so far stay, and the line says the rest are missing.
TEST_F(WithVirtualThreadsTest, AWalkThatRunsOutOfMemoryKeepsItsEntriesAndSaysSo) {
    Add(Parked(u"vt-1", 31));
    FakeThread failing = Parked(u"vt-failing", 32);
    failing.stackThrows = true;
    Add(failing);
    Add(Parked(u"vt-later", 33), AddContainer());
    // The signal's frame, the walk's, the root container's and vt-1's and vt-failing's; the
    // child container's fails.
    m_env.localFramesBeforeFailing = 5;
    EXPECT_EQ(std::string(kPrint) + EntryOf("vt-1", 31) +
                  Omitted("1 the JVM could not describe; the rest, no memory was left for them"),
              Capture());
}

}  // namespace
