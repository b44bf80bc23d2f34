// The UTF-16 text the capture's answer is built in: it grows as needed, refuses to grow past
// its limit (a jsize) and is left as it was by an append that does not fit.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "capture/virtual/Utf16Text.h"

namespace {

using corvane::capture::Utf16Text;

std::u16string Of(const Utf16Text& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.Units()), text.Length());
}

TEST(Utf16Text, AppendsUnitsAsciiAndNumbers) {
    Utf16Text text;
    const jchar aUnits[] = {0x0000, 0xD800, 0xFFFF};
    EXPECT_TRUE(text.AppendAscii("id #"));
    EXPECT_TRUE(text.AppendDecimal(42));
    EXPECT_TRUE(text.AppendAscii(' '));
    EXPECT_TRUE(text.Append(aUnits, 3));
    EXPECT_TRUE(text.AppendAscii(" 0x"));
    EXPECT_TRUE(text.AppendHex(0xdeadBEEF));
    EXPECT_EQ(std::u16string(u"id #42 ") + std::u16string(u"\u0000\xD800\uFFFF", 3) + u" 0xdeadbeef",
              Of(text));
    EXPECT_FALSE(text.Failed());
}

TEST(Utf16Text, WritesEveryInt64AndUint32) {
    Utf16Text text;
    text.AppendDecimal(std::numeric_limits<std::int64_t>::min());
    text.AppendAscii(',');
    text.AppendDecimal(std::numeric_limits<std::int64_t>::max());
    text.AppendAscii(',');
    text.AppendDecimal(0);
    text.AppendAscii(',');
    text.AppendDecimal(-1);
    text.AppendAscii(',');
    text.AppendHex(0);
    text.AppendAscii(',');
    text.AppendHex(0xFFFFFFFFu);
    EXPECT_EQ(u"-9223372036854775808,9223372036854775807,0,-1,0,ffffffff", Of(text));
}

TEST(Utf16Text, GrowsFarBeyondItsFirstBlock) {
    Utf16Text text;
    std::u16string expected;
    for (int i = 0; i < 100000; ++i) {
        ASSERT_TRUE(text.AppendDecimal(i % 10));
        expected += static_cast<char16_t>(u'0' + i % 10);
    }
    EXPECT_EQ(expected, Of(text));
}

TEST(Utf16Text, ExtendMakesRoomToFillInPlace) {
    Utf16Text text;
    jchar* pRoom = text.Extend(3);
    ASSERT_NE(nullptr, pRoom);
    pRoom[0] = u'a';
    pRoom[1] = u'b';
    pRoom[2] = u'c';
    text.AppendAscii('d');
    text.Units()[0] = u'A';
    EXPECT_EQ(u"Abcd", Of(text));
}

TEST(Utf16Text, AnAppendPastTheLimitFailsAndLeavesTheText) {
    Utf16Text text(8);
    EXPECT_TRUE(text.AppendAscii("1234567"));
    EXPECT_FALSE(text.AppendAscii("89"));
    EXPECT_TRUE(text.Failed());
    EXPECT_EQ(u"1234567", Of(text));
    EXPECT_EQ(nullptr, text.Extend(2));
    EXPECT_TRUE(text.AppendAscii('8')) << "what still fits is taken";
    EXPECT_EQ(u"12345678", Of(text));
}

// The spare is allocated with the text and out of its reach until used: a last line fits
// where nothing more did.
TEST(Utf16Text, TheSpareStaysFreeUntilUsed) {
    Utf16Text text(12, 4);
    EXPECT_TRUE(text.AppendAscii("12345678"));
    EXPECT_FALSE(text.AppendAscii('9')) << "the spare is out of reach";
    const jchar* pBefore = text.Units();
    text.UseSpare();
    EXPECT_TRUE(text.AppendAscii("9abc"));
    EXPECT_EQ(pBefore, text.Units()) << "no allocation for what the spare holds";
    EXPECT_EQ(u"123456789abc", Of(text));
    EXPECT_FALSE(text.AppendAscii('d'));
}

TEST(Utf16Text, TruncateCutsBackOnly) {
    Utf16Text text;
    text.AppendAscii("abcdef");
    text.Truncate(3);
    EXPECT_EQ(u"abc", Of(text));
    text.Truncate(10);
    EXPECT_EQ(u"abc", Of(text));
}

}  // namespace
