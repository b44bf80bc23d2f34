// The checked JNI helpers: each answers what the JVM answers, and null with no exception left
// where the JVM throws; a global reference holder deletes its reference once.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

#include "bridge/JniUtil.h"
#include "tests/fakes/FakeJni.h"

namespace {

namespace jni = corvane::jni;
using corvane::test::FakeEnv;

constexpr char kConcat[] = "(Ljava/lang/String;)Ljava/lang/String;";
constexpr char kValueOf[] = "(Ljava/lang/Object;)Ljava/lang/String;";
constexpr char kStringInit[] = "(Ljava/lang/String;)V";

// What the calls need, looked up through the JNIEnv itself before any call is made to fail.
struct Known {
    jclass jcString;
    jmethodID jmConcat;
    jmethodID jmValueOf;
    jmethodID jmInit;
    jstring jstrText;
};

struct HelperCase {
    const char* name;
    const void* (*call)(JNIEnv* pEnv, const Known& known);
};

void PrintTo(const HelperCase& c, std::ostream* os) { *os << c.name; }

class JniHelpers : public ::testing::TestWithParam<HelperCase> {
protected:
    void SetUp() override {
        JNIEnv* pEnv = m_env.env();
        m_known.jcString = pEnv->FindClass("java/lang/String");
        m_known.jmConcat = pEnv->GetMethodID(m_known.jcString, "concat", kConcat);
        m_known.jmValueOf = pEnv->GetStaticMethodID(m_known.jcString, "valueOf", kValueOf);
        m_known.jmInit = pEnv->GetMethodID(m_known.jcString, "<init>", kStringInit);
        m_known.jstrText = m_env.NewString("text");
        ASSERT_EQ(0, m_env.exceptionsRaised);
    }
    FakeEnv m_env;
    Known m_known{};
};

TEST_P(JniHelpers, AnswersWhatTheJvmAnswers) {
    EXPECT_NE(nullptr, GetParam().call(m_env.env(), m_known));
    EXPECT_EQ(0, m_env.exceptionsRaised);
}

TEST_P(JniHelpers, AnswersNullAndLeavesNoExceptionWhereTheJvmThrows) {
    m_env.failCalls = true;
    EXPECT_EQ(nullptr, GetParam().call(m_env.env(), m_known));
    EXPECT_EQ(1, m_env.exceptionsRaised);
    EXPECT_FALSE(m_env.exceptionPending);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JniHelpers,
    ::testing::Values(HelperCase{"FindClass",
                                 [](JNIEnv* pEnv, const Known&) -> const void* {
                                     return jni::FindClass(pEnv, "java/lang/String");
                                 }},
                      HelperCase{"GetMethod",
                                 [](JNIEnv* pEnv, const Known& k) -> const void* {
                                     return jni::GetMethod(pEnv, k.jcString, "concat", kConcat);
                                 }},
                      HelperCase{"GetStaticMethod",
                                 [](JNIEnv* pEnv, const Known& k) -> const void* {
                                     return jni::GetStaticMethod(pEnv, k.jcString, "valueOf", kValueOf);
                                 }},
                      HelperCase{"CallObjectMethod",
                                 [](JNIEnv* pEnv, const Known& k) -> const void* {
                                     return jni::CallObjectMethod(pEnv, k.jstrText, k.jmConcat, k.jstrText);
                                 }},
                      HelperCase{"CallStaticObjectMethod",
                                 [](JNIEnv* pEnv, const Known& k) -> const void* {
                                     return jni::CallStaticObjectMethod(pEnv, k.jcString, k.jmValueOf,
                                                                        k.jstrText);
                                 }},
                      HelperCase{"NewObject",
                                 [](JNIEnv* pEnv, const Known& k) -> const void* {
                                     return jni::NewObject(pEnv, k.jcString, k.jmInit, k.jstrText);
                                 }},
                      HelperCase{"NewString",
                                 [](JNIEnv* pEnv, const Known&) -> const void* {
                                     return jni::NewString(pEnv, "text");
                                 }},
                      HelperCase{"NewObjectArray",
                                 [](JNIEnv* pEnv, const Known& k) -> const void* {
                                     return jni::NewObjectArray(pEnv, 1, k.jcString, k.jstrText);
                                 }}),
    [](const ::testing::TestParamInfo<HelperCase>& info) { return std::string(info.param.name); });

TEST(JniHelperResults, CallsAndNewObjectsAnswerTheJvmsObjects) {
    FakeEnv env;
    JNIEnv* pEnv = env.env();
    const jclass jcString = jni::FindClass(pEnv, "java/lang/String");
    const jstring jstrHead = env.NewString("head ");
    const jstring jstrTail = env.NewString("tail");
    const jobject joJoined =
        jni::CallObjectMethod(pEnv, jstrHead, jni::GetMethod(pEnv, jcString, "concat", kConcat), jstrTail);
    EXPECT_EQ("head tail", env.TextOf(static_cast<jstring>(joJoined)));
    const jobject joCopy =
        jni::NewObject(pEnv, jcString, jni::GetMethod(pEnv, jcString, "<init>", kStringInit), jstrTail);
    EXPECT_EQ("tail", env.TextOf(static_cast<jstring>(joCopy)));
}

// A step on a failed one (a null class, method or target) asks the JVM nothing: were it
// asked, every call here would throw.
TEST(JniHelperChains, AStepOnAFailedStepAnswersNullWithoutAskingTheJvm) {
    FakeEnv env;
    JNIEnv* pEnv = env.env();
    const jclass jcString = pEnv->FindClass("java/lang/String");
    const jmethodID jmConcat = pEnv->GetMethodID(jcString, "concat", kConcat);
    const jstring jstrText = env.NewString("text");
    env.failCalls = true;
    EXPECT_EQ(nullptr, jni::GetMethod(pEnv, nullptr, "concat", kConcat));
    EXPECT_EQ(nullptr, jni::GetStaticMethod(pEnv, nullptr, "valueOf", kValueOf));
    EXPECT_EQ(nullptr, jni::CallObjectMethod(pEnv, nullptr, jmConcat, jstrText));
    EXPECT_EQ(nullptr, jni::CallObjectMethod(pEnv, jstrText, nullptr, jstrText));
    EXPECT_EQ(nullptr, jni::CallStaticObjectMethod(pEnv, nullptr, jmConcat, jstrText));
    EXPECT_EQ(nullptr, jni::CallStaticObjectMethod(pEnv, jcString, nullptr, jstrText));
    EXPECT_EQ(nullptr, jni::NewObject(pEnv, nullptr, jmConcat, jstrText));
    EXPECT_EQ(nullptr, jni::NewObject(pEnv, jcString, nullptr, jstrText));
    EXPECT_EQ(nullptr, jni::NewObjectArray(pEnv, 1, nullptr, jstrText));
    EXPECT_EQ(0, env.exceptionsRaised);
}

TEST(JniHelperLookups, AnUnknownClassOrMethodIsNullWithItsErrorCleared) {
    FakeEnv env;
    JNIEnv* pEnv = env.env();
    const jclass jcString = jni::FindClass(pEnv, "java/lang/String");
    EXPECT_EQ(nullptr, jni::FindClass(pEnv, "javax/management/ObjectName"));
    EXPECT_EQ(nullptr, jni::GetMethod(pEnv, jcString, "concat", "()V"));
    EXPECT_EQ(nullptr, jni::GetStaticMethod(pEnv, jcString, "valueOf", "(I)Ljava/lang/String;"));
    EXPECT_EQ(3, env.exceptionsRaised);
    EXPECT_FALSE(env.exceptionPending);
}

TEST(GlobalRefHolder, HoldsOneReferenceThroughMovesAndDeletesItOnce) {
    FakeEnv env;
    const jstring jstrText = env.NewString("text");
    {
        jni::GlobalRef<jstring> first(env.env(), jstrText);
        ASSERT_TRUE(first);
        EXPECT_EQ(jstrText, first.get());
        jni::GlobalRef<jstring> second(std::move(first));
        jni::GlobalRef<jstring> third;
        third = std::move(second);
        EXPECT_FALSE(first);  // a holder moved from is empty
        EXPECT_FALSE(second);
        EXPECT_EQ(jstrText, third.get());
        EXPECT_EQ(1, env.globalRefsHeld);
    }
    EXPECT_EQ(0, env.globalRefsHeld);
}

TEST(GlobalRefHolder, MovingOntoAHolderDeletesWhatItHeld) {
    FakeEnv env;
    jni::GlobalRef<jstring> kept(env.env(), env.NewString("kept"));
    jni::GlobalRef<jstring> replaced(env.env(), env.NewString("replaced"));
    EXPECT_EQ(2, env.globalRefsHeld);
    replaced = std::move(kept);
    EXPECT_EQ(1, env.globalRefsHeld);
    EXPECT_EQ("kept", env.TextOf(replaced.get()));
    replaced.Reset();
    EXPECT_FALSE(replaced);
    EXPECT_EQ(0, env.globalRefsHeld);
}

TEST(GlobalRefHolder, ReleaseHandsTheReferenceOver) {
    FakeEnv env;
    const jstring jstrText = env.NewString("text");
    jstring jstrKept = nullptr;
    {
        jni::GlobalRef<jstring> holder(env.env(), jstrText);
        jstrKept = holder.Release();
        EXPECT_FALSE(holder);
    }
    EXPECT_EQ(jstrText, jstrKept);
    EXPECT_EQ(1, env.globalRefsHeld);
}

TEST(GlobalRefHolder, IsEmptyWithNoExceptionWhenNoGlobalReferenceCanBeMade) {
    FakeEnv env;
    {
        jni::GlobalRef<jstring> fromNull(env.env(), nullptr);
        EXPECT_FALSE(fromNull);
        env.failNewGlobalRef = true;
        jni::GlobalRef<jstring> noMemory(env.env(), env.NewString("text"));
        EXPECT_FALSE(noMemory);
    }
    EXPECT_EQ(0, env.globalRefsHeld);
    EXPECT_FALSE(env.exceptionPending);
}

// Deleting needs a JNIEnv of the JVM's: on a thread it does not know the reference stays.
TEST(GlobalRefHolder, DroppedOnAThreadTheJvmDoesNotKnowLeavesTheReference) {
    FakeEnv env;
    {
        jni::GlobalRef<jstring> holder(env.env(), env.NewString("text"));
        env.javaVm().Detach();
    }
    EXPECT_EQ(1, env.globalRefsHeld);
}

}  // namespace
