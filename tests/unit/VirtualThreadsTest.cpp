#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>

#include "capture/CaptureIo.h"
#include "capture/DescriptorStream.h"
#include "capture/VirtualThreads.h"
#include "tests/fakes/CaptureIoScope.h"

namespace {

using corvane::capture::AppendUnlistedThreads;
using corvane::capture::PrintFacts;

// A JDK 25 thread print in short: a platform thread (#3), one whose name holds a quote and a
// line feed (#22), a JDK 17 style first line (#5), a carrier naming the virtual thread it
// carries (#40, not a thread the print lists), frames of java.base and of a named module.
const char kPrint[] =
    "12797:\n"
    "Full thread dump OpenJDK 64-Bit Server VM (25.0.3+9-LTS mixed mode, sharing):\n"
    "\n"
    "\"main\" #3 [12799] prio=5 os_prio=0 cpu=38.49ms elapsed=3.45s tid=0x00007fcff402a810 nid=12799 waiting "
    "on "
    "condition  [0x00007fcffaf1e000]\n"
    "   java.lang.Thread.State: TIMED_WAITING (sleeping)\n"
    "\tat java.lang.Thread.sleepNanos0(java.base@25.0.3/Native Method)\n"
    "\tat java.lang.Thread.sleep(java.base@25.0.3/Thread.java:540)\n"
    "\tat com.example.Main.run(com.example.app@1.2/Main.java:7)\n"
    "\tat Probe.main(Probe.java:24)\n"
    "\n"
    "\"rl-waiter \"q\"\n"
    "line2\" #22 [12818] prio=5 os_prio=0 cpu=0.19ms elapsed=3.41s tid=0x00007fcff40df640 nid=12818 waiting\n"
    "   java.lang.Thread.State: WAITING (parking)\n"
    "\n"
    "\"Old style\" #5 daemon prio=9 os_prio=0 tid=0x00007f nid=0x1 runnable  [0x0]\n"
    "\n"
    "\"ForkJoinPool-1-worker-1\" #23 [16628] daemon prio=5 os_prio=0 cpu=2470.50ms elapsed=2.51s\n"
    "   Carrying virtual thread #40\n"
    "\n"
    "\"VM Thread\" os_prio=0 cpu=1.42ms elapsed=3.43s tid=0x00007fcff40affc0 nid=12807 runnable\n"
    "\n"
    "JNI global refs: 4, weak refs: 0\n";

PrintFacts FactsOf(const std::string& print) {
    PrintFacts facts;
    facts.Feed(print.data(), print.size());
    return facts;
}

TEST(PrintFacts, ListsEveryThreadWithAnIdInItsFirstLine) {
    const PrintFacts facts = FactsOf(kPrint);
    for (const std::int64_t jlId : {3, 22, 5, 23}) EXPECT_TRUE(facts.Lists(jlId)) << jlId;
    // 40: only carried; 12799: a native id; 1: appears nowhere.
    for (const std::int64_t jlId : {40, 12799, 1, 0}) EXPECT_FALSE(facts.Lists(jlId)) << jlId;
}

TEST(PrintFacts, KnowsTheVersionEachModuleIsPrintedWith) {
    const PrintFacts facts = FactsOf(kPrint);
    EXPECT_EQ("java.base@25.0.3", facts.ModuleAsPrinted("java.base"));
    EXPECT_EQ("com.example.app@1.2", facts.ModuleAsPrinted("com.example.app"));
    EXPECT_EQ("jdk.httpserver", facts.ModuleAsPrinted("jdk.httpserver"));
}

TEST(PrintFacts, FedByteByByteKnowsWhatItKnowsFedWhole) {
    // Also without the last line feed, and with a multi-byte name (modified UTF-8 U+0000, U+1F600).
    const std::string print = std::string(kPrint) + "\"\xC0\x80\xED\xA0\xBD\xED\xB8\x80\" #77 [1] prio=5";
    const PrintFacts whole = FactsOf(print);
    PrintFacts slices;
    for (const char c : print) slices.Feed(&c, 1);
    for (const std::int64_t jlId : {3, 22, 5, 23, 77, 40, 1}) {
        EXPECT_EQ(whole.Lists(jlId), slices.Lists(jlId)) << jlId;
    }
    EXPECT_TRUE(slices.Lists(77));
    for (const char* pModule : {"java.base", "com.example.app", "jdk.httpserver"}) {
        EXPECT_EQ(whole.ModuleAsPrinted(pModule), slices.ModuleAsPrinted(pModule)) << pModule;
    }
}

// One file dump around the given threads (JDK 25's layout, two containers).
std::string Dump(const std::string& rootThreads, const std::string& poolThreads = "") {
    return R"J({"threadDump": {"processId": "12797", "time": "2026-12-12T13:55:19Z",
  "runtimeVersion": "25.0.3+9-LTS", "threadContainers": [
  {"container": "<root>", "parent": null, "owner": null, "threads": [)J" +
           rootThreads + R"J(], "threadCount": "2"},
  {"container": "ForkJoinPool-1\/jdk.internal.vm.SharedThreadContainer@6b027362", "parent": "<root>",
   "owner": null, "threads": [)J" +
           poolThreads + R"J(], "threadCount": "1"}]}})J";
}

struct ConvertCase {
    const char* name;
    std::string json;
    std::string expected;
};

void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

class UnlistedThreads : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(UnlistedThreads, BecomeEntriesInThePrintsShape) {
    const ConvertCase& c = GetParam();
    const PrintFacts facts = FactsOf(kPrint);
    std::istringstream in(c.json);
    std::string out = "before\n";
    ASSERT_TRUE(AppendUnlistedThreads(in, facts, &out));
    EXPECT_EQ("before\n" + c.expected, out);
}

const ConvertCase kConvertCases[] = {
    {"frames_of_each_kind",
     Dump(R"J({"tid": "26", "time": "t", "virtual": true, "name": "v0", "state": "TIMED_WAITING", "stack": [
       "java.base\/java.lang.VirtualThread.parkNanos(VirtualThread.java:784)",
       "java.base\/java.lang.Object.wait0(Native Method)",
       "java.base\/java.lang.VirtualThread$$Lambda\/0x0000000043003cb8.run(Unknown Source)",
       "app\/\/Probe.lambda$main$4(Probe.java:18)",
       "Probe$$Lambda\/0x0000000043040210.run(Unknown Source)",
       "Probe.main(Probe.java:24)",
       "com.example.app@1.2\/com.example.Main.run(Main.java:7)",
       "my\/loader\/com.example.app@1.2\/com.example.Main.run(Main.java:7)",
       "jdk.httpserver\/sun.net.httpserver.ServerImpl.run(ServerImpl.java:1)",
       "app\/\/Gen.run"]})J"),
     "\"v0\" #26 virtual\n"
     "   java.lang.Thread.State: TIMED_WAITING\n"
     "\tat java.lang.VirtualThread.parkNanos(java.base@25.0.3/VirtualThread.java:784)\n"
     "\tat java.lang.Object.wait0(java.base@25.0.3/Native Method)\n"
     "\tat java.lang.VirtualThread$$Lambda/0x0000000043003cb8.run(java.base@25.0.3/Unknown Source)\n"
     "\tat Probe.lambda$main$4(Probe.java:18)\n"
     "\tat Probe$$Lambda/0x0000000043040210.run(Unknown Source)\n"
     "\tat Probe.main(Probe.java:24)\n"
     "\tat com.example.Main.run(com.example.app@1.2/Main.java:7)\n"
     "\tat com.example.Main.run(com.example.app@1.2/Main.java:7)\n"
     "\tat sun.net.httpserver.ServerImpl.run(jdk.httpserver/ServerImpl.java:1)\n"
     "\tat app//Gen.run\n"  // no parenthesis: not a frame this knows, kept as it came
     "\n"},
    {"listed_platform_thread_skipped_in_any_container",
     Dump(R"J({"tid": "3", "name": "main", "state": "RUNNABLE", "stack": []},
            {"tid": "30", "virtual": true, "name": "v30", "state": "RUNNABLE", "stack": []})J",
          R"J({"tid": "23", "name": "ForkJoinPool-1-worker-1", "state": "WAITING", "stack": []},
            {"tid": "40", "virtual": true, "name": "carried", "state": "RUNNABLE",
             "stack": ["Spin.run(Spin.java:4)"], "carrier": "23"})J"),
     "\"v30\" #30 virtual\n   java.lang.Thread.State: RUNNABLE\n\n"
     "\"carried\" #40 virtual\n   java.lang.Thread.State: RUNNABLE\n\tat Spin.run(Spin.java:4)\n\n"},
    {"platform_thread_started_after_the_print_not_called_virtual",
     Dump(R"J({"tid": "31", "name": "late", "state": "NEW", "stack": []})J"),
     "\"late\" #31\n   java.lang.Thread.State: NEW\n\n"},
    {"tid_as_a_number",
     Dump(R"J({"tid": 3, "name": "main", "stack": []}, {"tid": 41, "name": "n", "stack": []})J"),
     "\"n\" #41 virtual\n\n"},
    {"jdk21_schema",  // tid, name and stack only; no state, no word on which threads are virtual
     R"J({
  "threadDump": {
    "processId": "4242",
    "time": "2026-12-12T13:55:19.327730235Z",
    "runtimeVersion": "21.0.5+11",
    "threadContainers": [
      {
        "container": "<root>",
        "parent": null,
        "owner": null,
        "threads": [
         {
           "tid": "3",
           "name": "main",
           "stack": [
              "java.base\/java.lang.Thread.sleep0(Native Method)"
           ]
         },
         {
           "tid": "29",
           "name": "virtual-29",
           "stack": [
              "java.base\/java.lang.VirtualThread.parkNanos(VirtualThread.java:631)",
              "Probe.lambda$main$0(Probe.java:9)"
           ]
         }
        ],
        "threadCount": "2"
      }
    ]
  }
}
)J",
     "\"virtual-29\" #29 virtual\n"
     "\tat java.lang.VirtualThread.parkNanos(java.base@25.0.3/VirtualThread.java:631)\n"
     "\tat Probe.lambda$main$0(Probe.java:9)\n\n"},
    {"name_escapes_become_modified_utf8",
     Dump(R"J({"tid": "50", "name": "a\"b\nc\u0000d\ud83d\ude00e\u00fc\/", "stack": []})J"),
     "\"a\"b\nc\xC0\x80"
     "d\xED\xA0\xBD\xED\xB8\x80"
     "e\xC3\xBC/\" #50 virtual\n\n"},
    {"raw_four_byte_character_in_a_frame",
     Dump(
         R"J({"tid": "51", "name": "x", "stack": ["Gr\u00fc\u00dfe.\uD83D\uDE00(Gr\u00fc\u00dfe.java:1)"]})J"),
     "\"x\" #51 virtual\n\tat Gr\xC3\xBC\xC3\x9F"
     "e.\xED\xA0\xBD\xED\xB8\x80(Gr\xC3\xBC\xC3\x9F"
     "e.java:1)\n\n"},
    {"lock_lines_at_their_depth", Dump(R"J({"tid": "34", "virtual": true, "name": "vwait", "state": "WAITING",
       "waitingOn": "java.lang.Object@4a4f3400",
       "stack": ["java.base\/java.lang.Object.wait0(Native Method)",
                 "java.base\/java.lang.Object.wait(Object.java:382)",
                 "Probe.lambda$main$7(Probe.java:22)",
                 "java.base\/java.lang.VirtualThread.run(VirtualThread.java:460)"],
       "monitorsOwned": [{"depth": 2, "locks": ["java.lang.Object@4a4f3400", "java.lang.Object@44f85f1e"]},
                         {"locks": [null], "depth": 3}]})J"),
     "\"vwait\" #34 virtual\n"
     "   java.lang.Thread.State: WAITING\n"
     "\tat java.lang.Object.wait0(java.base@25.0.3/Native Method)\n"
     "\t- waiting on <0x4a4f3400> (a java.lang.Object)\n"
     "\tat java.lang.Object.wait(java.base@25.0.3/Object.java:382)\n"
     "\tat Probe.lambda$main$7(Probe.java:22)\n"
     "\t- locked <0x4a4f3400> (a java.lang.Object)\n"
     "\t- locked <0x44f85f1e> (a java.lang.Object)\n"
     "\tat java.lang.VirtualThread.run(java.base@25.0.3/VirtualThread.java:460)\n"
     "\t- lock is eliminated\n"
     "\n"},
    {"parking_and_blocked_lines_after_the_top_frame",
     Dump(R"J({"tid": "35", "virtual": true, "name": "vrl", "state": "WAITING",
       "parkBlocker": {"object": "java.util.concurrent.locks.ReentrantLock$NonfairSync@c68ac05", "owner": "3"},
       "stack": ["java.base\/java.lang.VirtualThread.park(VirtualThread.java:742)",
                 "java.base\/java.util.concurrent.locks.LockSupport.park(LockSupport.java:221)"]},
      {"tid": "33", "virtual": true, "name": "vlocked", "state": "BLOCKED",
       "blockedOn": "java.lang.Object@72e40314", "stack": ["Probe.lambda$main$6(Probe.java:21)"],
       "monitorsOwned": [{"depth": 0, "locks": ["Probe@1"]}]})J"),
     "\"vrl\" #35 virtual\n"
     "   java.lang.Thread.State: WAITING\n"
     "\tat java.lang.VirtualThread.park(java.base@25.0.3/VirtualThread.java:742)\n"
     "\t- parking to wait for  <0xc68ac05> (a java.util.concurrent.locks.ReentrantLock$NonfairSync)\n"
     "\tat java.util.concurrent.locks.LockSupport.park(java.base@25.0.3/LockSupport.java:221)\n"
     "\n"
     "\"vlocked\" #33 virtual\n"
     "   java.lang.Thread.State: BLOCKED\n"
     "\tat Probe.lambda$main$6(Probe.java:21)\n"
     "\t- waiting to lock <0x72e40314> (a java.lang.Object)\n"
     "\t- locked <0x1> (a Probe)\n"
     "\n"},
    {"lock_lines_of_an_empty_stack_kept",
     Dump(
         R"J({"tid": "36", "virtual": true, "name": "e", "state": "WAITING", "parkBlocker": {"object": "X@2"},
       "stack": []})J"),
     "\"e\" #36 virtual\n   java.lang.Thread.State: WAITING\n\t- parking to wait for  <0x2> (a X)\n\n"},
    {"unknown_fields_passed_over",
     Dump(R"J({"tid": "37", "future": {"name": "not this", "stack": ["nor this"], "tid": "1"},
       "more": [{"threads": [{"tid": "2", "name": "nested"}]}], "name": "k", "n": 1.5e3, "b": false,
       "stack": ["A.b(A.java:1)"]})J"),
     "\"k\" #37 virtual\n\tat A.b(A.java:1)\n\n"},
    {"no_threads", Dump(""), ""},
    {"not_a_thread_dump", R"J({"somethingElse": [1, 2, {"threads": [{"tid": "9", "name": "x"}]}]})J", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, UnlistedThreads, ::testing::ValuesIn(kConvertCases),
                         [](const ::testing::TestParamInfo<ConvertCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(UnlistedThreads, BadJsonAnswersFalseAndLeavesTheOutputAsItWas) {
    const std::string whole = Dump(R"J({"tid": "30", "virtual": true, "name": "v30", "stack": []},
                                      {"tid": "31", "virtual": true, "name": "v31", "stack": []})J");
    const std::string truncatedAfterAThread = whole.substr(0, whole.find("{\"tid\": \"31\""));
    for (const std::string& bad :
         {truncatedAfterAThread, whole.substr(0, whole.size() - 1), whole + " trailing", std::string(),
          std::string("garbage"),
          std::string("{\"threadDump\": {\"threadContainers\": [{\"threads\": [{\"name\": \"\xFF\"}]}]}}"),
          std::string("{\"threadDump\": 1,}"), std::string("{\"a\": \"\\ud83d\"}")}) {
        const PrintFacts facts = FactsOf(kPrint);
        std::istringstream in(bad);
        std::string out = "before\n";
        EXPECT_FALSE(AppendUnlistedThreads(in, facts, &out)) << bad;
        EXPECT_EQ("before\n", out) << bad;
    }
}

// The descriptor stream reads through g_captureIo.read: a scripted read serves a text in small pieces.
struct ScriptedRead {
    static std::string s_text;
    static std::size_t s_at;
    static int s_iInterruptions;  // reads that fail with EINTR first
    static std::size_t s_failAt;  // a read from here fails with EIO
    static long Read(int, void* pBuf, std::size_t uCount) {
        if (s_iInterruptions > 0) {
            --s_iInterruptions;
            errno = EINTR;
            return -1;
        }
        if (s_at >= s_failAt) {
            errno = EIO;
            return -1;
        }
        const std::size_t uGot = std::min({uCount, s_text.size() - s_at, std::size_t{7}});
        std::memcpy(pBuf, s_text.data() + s_at, uGot);
        s_at += uGot;
        return static_cast<long>(uGot);
    }
    // Makes the capture's reads answer text, 7 bytes at a time, after iInterruptions EINTRs,
    // failing from byte uFailAt on.
    static void Install(std::string text, int iInterruptions, std::size_t uFailAt) {
        s_text = std::move(text);
        s_at = 0;
        s_iInterruptions = iInterruptions;
        s_failAt = uFailAt;
        corvane::capture::g_captureIo.read = &Read;
    }
};
std::string ScriptedRead::s_text;
std::size_t ScriptedRead::s_at = 0;
int ScriptedRead::s_iInterruptions = 0;
std::size_t ScriptedRead::s_failAt = 0;

TEST(DescriptorStream, ParsesTheDumpReadThroughTheSeam) {
    corvane::test::CaptureIoScope scope;
    ScriptedRead::Install(Dump(R"J({"tid": "30", "virtual": true, "name": "v30", "stack": ["A.b(A.java:1)"]})J"), 2,
                          std::string::npos);

    corvane::capture::DescriptorStream in(5);
    std::string out;
    EXPECT_TRUE(AppendUnlistedThreads(in, FactsOf(kPrint), &out));
    EXPECT_EQ("\"v30\" #30 virtual\n\tat A.b(A.java:1)\n\n", out);
    EXPECT_FALSE(in.Failed());
}

TEST(DescriptorStream, AFailedReadEndsTheStream) {
    corvane::test::CaptureIoScope scope;
    ScriptedRead::Install(Dump(R"J({"tid": "30", "virtual": true, "name": "v30", "stack": []})J"), 0, 20);

    corvane::capture::DescriptorStream in(5);
    std::string out;
    EXPECT_FALSE(AppendUnlistedThreads(in, FactsOf(kPrint), &out));
    EXPECT_EQ("", out);
    EXPECT_TRUE(in.Failed());
}

}  // namespace
