/*
 * Checks conversion between numbered code pages, UTF-16 and UTF-8, and the questions that can be
 * asked about a code page. Text that maps exactly is run in both directions from tables, while
 * lossy input has expected substitutes. The tests share no state and can run in any order.
 */
#include "platform/codepage/codepage.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, ConvertsSingleByteCodePagesBothWays) {
    const struct {
        int codePage;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", u"Привет"},
        {1252, "caf\xE9 \x80", u"café €"},
        {1250, "\x8A", u"Š"},
        {866, "\x8F", u"П"},
        {20127, "plain", u"plain"},
        {CP_UTF8, "\xD0\x9F", u"П"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CodePageToUtf16(c.bytes, c.codePage), c.text) << c.codePage;
        EXPECT_EQ(Utf16ToCodePage(c.text, c.codePage), c.bytes) << c.codePage;
    }
    EXPECT_EQ(ConvertCodePage("\xCF\xF0", 1251, CP_UTF8), "Пр");
    EXPECT_EQ(ConvertCodePage("same", 1251, 1251), "same");
}

TEST(CodePage, SubstitutesWhatCannotBeConverted) {
    // A character the target lacks becomes the default character, an undefined byte U+FFFD.
    EXPECT_EQ(Utf16ToCodePage(u"a\u4E2Db", 1251), "a?b");
    // The emoji is two UTF-16 units but one character, so it yields a single question mark.
    EXPECT_EQ(Utf16ToCodePage(u"x\U0001F600y", 1252), "x?y");
    // The literal is split because "\xFFb" would be read as one longer hex escape.
    EXPECT_EQ(Utf8ToUtf16("a\xFF"
                          "b"),
              u"a\uFFFDb");
    // 20127 is 7-bit ASCII, so any byte above 0x7F is undefined there.
    EXPECT_EQ(CodePageToUtf16("\xFF", 20127), u"\uFFFD");
    // A surrogate without its partner cannot be encoded and becomes U+FFFD, the bytes EF BF BD.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(Utf16ToUtf8(u"Пр\U0001F600"), "Пр\xF0\x9F\x98\x80");
    // An unknown code page throws on conversion, but asking for its iconv name just gives an empty
    // string.
    EXPECT_THROW(CodePageToUtf16("x", 12345), ECodePageError);
    EXPECT_EQ(IconvName(12345), "");
}

TEST(CodePage, KnowsTheFarEastLeadBytesAndCharsets) {
    EXPECT_TRUE(IsMultiByteCodePage(932));
    EXPECT_FALSE(IsMultiByteCodePage(1251));
    // UTF-8 does not count as multi-byte here, although its characters can take several bytes.
    EXPECT_FALSE(IsMultiByteCodePage(CP_UTF8));
    EXPECT_TRUE(IsLeadByte(932, 0x81));
    EXPECT_FALSE(IsLeadByte(932, 0xA1));  // half-width katakana is one byte
    EXPECT_TRUE(IsLeadByte(936, 0xFE));
    EXPECT_FALSE(IsLeadByte(1251, 0xCF));
    EXPECT_EQ(CodePageToUtf16("\x82\xA0", 932), u"あ");
    EXPECT_EQ(CharsetOfCodePage(1251), 204);
    EXPECT_EQ(CharsetOfCodePage(1250), 238);
    EXPECT_EQ(CharsetOfCodePage(932), 128);
    EXPECT_EQ(CharsetOfCodePage(CP_UTF8), 1);
}

TEST(CodePage, UndefinedC1BytesAreTheirOwnControls) {
    // The bytes each code page leaves undefined between 0x80 and 0x9F.
    const struct {
        int codePage;
        std::string bytes;
    } cases[] = {
        {1252, "\x81\x8D\x8F\x90\x9D"},
        {1251, "\x98"},
        {1250, "\x81\x83\x88\x90\x98"},
        {874, "\x81\x9F"},
    };
    for (const auto& c : cases) {
        std::u16string controls;
        // The cast through uint8_t matters where char is signed: 0x81 would otherwise widen to
        // 0xFF81 instead of 0x0081.
        for (const char b : c.bytes) controls += static_cast<char16_t>(static_cast<uint8_t>(b));
        EXPECT_EQ(CodePageToUtf16(c.bytes, c.codePage), controls) << c.codePage;
        EXPECT_EQ(Utf16ToCodePage(controls, c.codePage), c.bytes) << c.codePage;
    }
    // A C1 control whose byte the code page gives another character has no byte there.
    EXPECT_EQ(Utf16ToCodePage(u"\u0080\u0098", 1252), "??");
    // Code page 866 defines 0x98 as a letter, so the fallback to a control does not apply.
    EXPECT_EQ(CodePageToUtf16("\x98", 866), u"\u0428");
}

TEST(CodePage, Cp1252KeepsOnlyTheCodePointsItHoldsAsThemselves) {
    EXPECT_TRUE(Cp1252KeepsCodePoint(U'A'));
    EXPECT_TRUE(Cp1252KeepsCodePoint(0x7F));
    EXPECT_TRUE(Cp1252KeepsCodePoint(0xA0));
    EXPECT_TRUE(Cp1252KeepsCodePoint(0xE9));
    EXPECT_TRUE(Cp1252KeepsCodePoint(0xFF));
    for (char32_t c = 0x80; c < 0xA0; ++c) {
        // The same five bytes as in the 1252 row of the test above; the other 27 in this range
        // stand for characters with different code points.
        const bool undefinedByte = c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
        EXPECT_EQ(Cp1252KeepsCodePoint(c), undefinedByte) << int(c);
    }
    // The euro sign does exist in 1252, but as byte 0x80, so its code point is not kept as itself.
    EXPECT_FALSE(Cp1252KeepsCodePoint(0x20AC));
    EXPECT_FALSE(Cp1252KeepsCodePoint(0x41F));
}

}  // namespace
