/*
 * These tests drive TPdfWrite, which turns numbers, strings and names into PDF tokens and gathers
 * them in a buffer ahead of a destination stream. The token tests send one call at a time through
 * written() and compare the finished bytes, so buffering plays no part in them. The buffer tests
 * keep the writer and a RecordingStream side by side and check when bytes leave, in what sizes,
 * and what offset is reported meanwhile. The last two cover the "D:" date text in both directions,
 * including the texts the parser refuses.
 */
#include "pdf/pdf_write.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/streams/streams.h"

namespace {

// A memory stream that remembers the size of every write it was given.
class RecordingStream : public TMemoryStream {
public:
    // The size is noted before the base class stores the bytes, so each entry stands for one flush
    // or one direct write by the writer.
    int64_t Write(const void* buffer, int64_t count) override {
        writes.push_back(count);
        return TMemoryStream::Write(buffer, count);
    }
    // The length comes from Size(), so zero bytes in the output do not cut the text short.
    std::string Text() { return std::string(reinterpret_cast<const char*>(Memory()), Size()); }
    std::vector<int64_t> writes;
};

// Short output stays in the writer's buffer, so without the Flush the stream would still be empty
// when its text is read.
std::string written(const std::function<void(TPdfWrite&)>& write) {
    RecordingStream out;
    TPdfWrite writer(out, 1252);
    write(writer);
    writer.Flush();
    return out.Text();
}

struct TokenCase {
    const char* what;
    std::function<void(TPdfWrite&)> write;
    // A std::string, because some expected outputs contain zero bytes; those cases give the length
    // explicitly.
    std::string expected;
};

TEST(PdfWriteTokens, FormatsEveryTokenKind) {
    const std::vector<TokenCase> cases = {
        {"int 0", [](TPdfWrite& w) { w.WriteInt(0); }, "0"},
        {"int 9", [](TPdfWrite& w) { w.WriteInt(9); }, "9"},
        {"int 42", [](TPdfWrite& w) { w.WriteInt(42); }, "42"},
        {"int 100", [](TPdfWrite& w) { w.WriteInt(100); }, "100"},
        {"int -7", [](TPdfWrite& w) { w.WriteInt(-7); }, "-7"},
        {"int max", [](TPdfWrite& w) { w.WriteInt(2147483647); }, "2147483647"},
        {"int min", [](TPdfWrite& w) { w.WriteInt(-2147483647 - 1); }, "-2147483648"},
        {"int space", [](TPdfWrite& w) { w.WriteIntSpace(12345); }, "12345 "},
        {"padded 17/10", [](TPdfWrite& w) { w.WritePaddedInt(17, 10); }, "0000000017 "},
        {"padded 65535/5", [](TPdfWrite& w) { w.WritePaddedInt(65535, 5); }, "65535 "},
        {"padded -1/10", [](TPdfWrite& w) { w.WritePaddedInt(-1, 10); }, "0000000000 "},
        {"padded 0/5", [](TPdfWrite& w) { w.WritePaddedInt(0, 5); }, "00000 "},
        {"padded past 2 GiB", [](TPdfWrite& w) { w.WritePaddedInt(3000000000LL, 10); },
         "3000000000 "},
        {"hex4", [](TPdfWrite& w) { w.WriteHex4(0x041F).WriteHex4(0xABCD); }, "041FABCD"},
        {"big endian -1/2", [](TPdfWrite& w) { w.WriteBigEndian(uint32_t(-1), 2); },
         std::string("\xFF\xFF", 2)},
        {"big endian 0x1234/3", [](TPdfWrite& w) { w.WriteBigEndian(0x1234, 3); },
         std::string("\x00\x12\x34", 3)},
        {"big endian 4", [](TPdfWrite& w) { w.WriteBigEndian(0x01020304, 4); },
         std::string("\x01\x02\x03\x04", 4)},
        {"rgb stride 4",
         [](TPdfWrite& w) {
             // Two pixels of four bytes each: the 9 is skipped and the other three bytes are
             // reversed, so 1, 2, 3 comes out as 3, 2, 1.
             const uint8_t px[] = {1, 2, 3, 9, 4, 5, 6, 9};
             w.WriteRGB(px, 4, 2);
         },
         std::string("\x03\x02\x01\x06\x05\x04", 6)},
        {"empty text", [](TPdfWrite& w) { w.WriteText(""); }, ""},
        {"utf16 hex", [](TPdfWrite& w) { w.WriteUtf16Hex(u"\u041F\u0440", 2); }, "041F0440"},
        {"iso date", [](TPdfWrite& w) { w.WriteIsoDateTime(EncodeDateTime(2024, 3, 5, 9, 7, 2)); },
         "2024-03-05T09:07:02"},
    };
    for (const TokenCase& c : cases) EXPECT_EQ(written(c.write), c.expected) << c.what;
}

// The two methods differ by more than the trailing space: -0.001 gives "-0" from WriteReal but "0
// " from WriteRealSpace, and 0.005 gives "0.01" against "0 ".
struct RealCase {
    double value;
    const char* real;       // WriteReal
    const char* realSpace;  // WriteRealSpace
};

// Values keep at most two decimals and lose trailing zeros. The tie is judged on the value written
// out to 17 decimals: 2.675 is 2.67499999999999982 there and drops to 2.67, while 0.125 is an
// exact half and becomes 0.13.
TEST(PdfWriteTokens, RealsRoundHalvesAwayFromZeroOnTheShortExpansion) {
    const RealCase cases[] = {
        {3, "3", "3 "},
        {12.5, "12.5", "12.5 "},
        {0.1, "0.1", "0.1 "},
        {12.34, "12.34", "12.34 "},
        {0, "0", "0 "},
        {-0.001, "-0", "0 "},
        {-0.004, "-0", "0 "},
        {0.01, "0.01", "0.01 "},
        {0.125, "0.13", "0.13 "},
        {0.005, "0.01", "0 "},
        {2.675, "2.67", "2.67 "},
        // Below the half exactly, but a half at 17 decimals.
        {0.995, "1", "1 "},
        {0.015, "0.02", "0.02 "},
        {1.005, "1", "1 "},
        {-2.5, "-2.5", "-2.5 "},
        {-12.345, "-12.35", "-12.35 "},
        {9.999, "10", "10 "},
        {1e20, "100000000000000000000", "100000000000000000000 "},
    };
    for (const RealCase& c : cases) {
        EXPECT_EQ(written([&](TPdfWrite& w) { w.WriteReal(c.value); }), c.real) << c.value;
        EXPECT_EQ(written([&](TPdfWrite& w) { w.WriteRealSpace(c.value); }), c.realSpace)
            << c.value;
    }
}

// Unlike WriteReal, this keeps trailing zeros and the sign of a value that rounds to zero. With 0
// decimals the point goes too, so 2.5 becomes "3 ".
TEST(PdfWriteTokens, FixedRealsKeepEveryDecimal) {
    const struct {
        double value;
        int decimals;
        const char* expected;
    } cases[] = {
        {595, 6, "595.000000 "},     {0, 6, "0.000000 "},           {100.25, 6, "100.250000 "},
        {10.5, 6, "10.500000 "},     {-0.0000001, 6, "-0.000000 "}, {2.5, 0, "3 "},
        {0.0000005, 6, "0.000001 "}, {842, 2, "842.00 "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(written([&](TPdfWrite& w) { w.WriteRealFixed(c.value, c.decimals); }), c.expected)
            << c.value;
    // 1e300 has 301 digits before the point, so the formatter has to cope with results far longer
    // than ordinary page numbers.
    EXPECT_EQ(FormatPdfFixed(1e300, 0).size(), 301u);
}

TEST(PdfWriteTokens, EscapesLiteralStringsAndNames) {
    // The length is explicit because the text begins with a zero byte. That byte becomes a
    // three-digit octal escape, 0x0B passes unchanged and the bracket gets a backslash.
    EXPECT_EQ(written([](TPdfWrite& w) { w.WriteEscapedText(std::string("\x00\x0B\x28", 3)); }),
              std::string("\\000\x0B\\(", 7));
    EXPECT_EQ(written([](TPdfWrite& w) { w.WriteEscapedText("\b\t\n\f\r()\\a\x7F\xFF"); }),
              "\\b\\t\\n\\f\\r\\(\\)\\\\a\x7F\xFF");
    EXPECT_EQ(written([](TPdfWrite& w) { w.WriteEscapedName("A/B"); }), "A#2FB");
    EXPECT_EQ(written([](TPdfWrite& w) { w.WriteEscapedName("FlateDecode"); }), "FlateDecode");
    // Delimiters, the # itself, the space and bytes outside printable ASCII become # and two hex
    // digits.
    EXPECT_EQ(written([](TPdfWrite& w) { w.WriteEscapedName("\x01#%()<>[]{}\x7F\xFF a"); }),
              "#01#23#25#28#29#3C#3E#5B#5D#7B#7D#7F#FF#20a");
    // A name ends at its first zero byte, so C and D are dropped although the length counts them.
    EXPECT_EQ(written([](TPdfWrite& w) { w.WriteEscapedName(std::string("AB\0CD", 5)); }), "AB");
}

TEST(PdfWriteTokens, ConvertsCodePageTextToUtf16Hex) {
    RecordingStream out;
    // The code page decides the result, so written() with its fixed 1252 cannot serve here: under
    // 1252 the same two bytes would be 00CF00F0.
    TPdfWrite writer(out, 1251);
    writer.WriteAnsiAsUtf16Hex("\xCF\xF0").Flush();  // "Пр"
    EXPECT_EQ(out.Text(), "041F0440");
}

TEST(PdfWriteBuffer, WriteCharFlushesOnlyAtTheEndMark) {
    RecordingStream out;
    TPdfWrite writer(out, 1252);
    // 510 bytes leave room for exactly one more character before the end mark at 511.
    writer.WriteBytes(std::string(510, 'a').data(), 510);
    writer.WriteChar('b');
    EXPECT_TRUE(out.writes.empty());
    EXPECT_EQ(writer.WritePosition(), 511);
    writer.WriteChar('c');
    // The third write finds the buffer at 511, sends those bytes off and then stores 'c' at the
    // start, giving the offset 511 + 1 = 512.
    EXPECT_EQ(out.writes, std::vector<int64_t>{511});
    EXPECT_EQ(writer.WritePosition(), 1);
    EXPECT_EQ(writer.CurrentOffset(), 512);
}

TEST(PdfWriteBuffer, LongTextBypassesTheBuffer) {
    RecordingStream out;
    TPdfWrite writer(out, 1252);
    writer.WriteText("0123456789");
    writer.WriteText(std::string(600, 'x'));
    // The ten waiting bytes must go out first to keep the order; the 600 then follow in a single
    // write and leave the buffer empty.
    EXPECT_EQ(out.writes, (std::vector<int64_t>{10, 600}));
    EXPECT_EQ(writer.CurrentOffset(), 610);
    EXPECT_EQ(writer.WritePosition(), 0);
}

TEST(PdfWriteBuffer, TokensNeverStraddleAFlush) {
    // Each room test flushes before a token that might not fit, so every flush ends on a
    // token boundary and the concatenation is the plain sequence.
    RecordingStream out;
    TPdfWrite writer(out, 1252);
    std::string expected;
    for (int i = 0; i < 400; ++i) {
        writer.WriteIntSpace(i * 7919).WriteRealSpace(i / 3.0).WriteEscapedText("(x)");
        // The real is formatted by a fresh writer whose short output needs no early flush, so a
        // mismatch points to the buffering rather than to the number format.
        expected += std::to_string(i * 7919) + " " +
                    written([&](TPdfWrite& w) { w.WriteRealSpace(i / 3.0); }) + "\\(x\\)";
    }
    writer.Flush();
    EXPECT_EQ(out.Text(), expected);
    for (const int64_t n : out.writes) EXPECT_LE(n, TPdfWrite::EndMark);
}

TEST(PdfWriteBuffer, Utf16HexGoesInChunksThatFitTheBuffer) {
    RecordingStream out;
    TPdfWrite writer(out, 1252);
    writer.WriteBytes(std::string(500, ' ').data(), 500);
    const std::u16string units(300, u'\u0416');
    writer.WriteUtf16Hex(units.data(), units.size()).Flush();
    // The 500 spaces leave too little room and are flushed alone. Each unit takes four digits, so
    // a chunk holds 127 units, or 508 bytes, the largest multiple of four within 511. The
    // remaining 46 units make 184.
    EXPECT_EQ(out.writes, (std::vector<int64_t>{500, 508, 508, 184}));
    std::string hex;
    for (int i = 0; i < 300; ++i) hex += "0416";
    EXPECT_EQ(out.Text(), std::string(500, ' ') + hex);
}

TEST(PdfWriteBuffer, OffsetsCountFromTheDestinationsPosition) {
    TMemoryStream out;
    out.WriteBuffer("12345", 5);
    TPdfWrite writer(out, 1252);
    EXPECT_EQ(writer.CurrentOffset(), 5);
    writer.WriteText("abc");
    // The offset counts buffered bytes as well: 5 already in the stream plus 3 written, with no
    // Flush in between.
    EXPECT_EQ(writer.CurrentOffset(), 8);
}

TEST(PdfWriteBuffer, ContentsAsTextFromBufferOrDestination) {
    TMemoryStream small;
    TPdfWrite a(small, 1252);
    a.WriteText("short");
    EXPECT_EQ(a.ContentsAsText(), "short");

    TMemoryStream large;
    TPdfWrite b(large, 1252);
    const std::string text = std::string(700, 'y') + "tail";
    // The 700 characters are too long for the buffer and go straight to the stream, while "tail"
    // is short enough to wait, so the result has to cover both places.
    b.WriteText(std::string(700, 'y')).WriteText("tail");
    EXPECT_EQ(b.ContentsAsText(), text);
}

TEST(PdfDateText, FormatsAndParsesLocalDates) {
    const struct {
        int y, mo, d, h, mi, s;
        const char* text;
    } cases[] = {
        {2024, 3, 5, 9, 7, 2, "D:20240305090702"},
        {1999, 12, 31, 23, 59, 59, "D:19991231235959"},
        {2000, 2, 29, 0, 0, 0, "D:20000229000000"},
        {1899, 12, 30, 0, 0, 0, "D:18991230000000"},
    };
    for (const auto& c : cases) {
        const TDateTime value = EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(PdfDateText(value), c.text);
        // The round trip is compared as text, which avoids relying on exact equality of two
        // TDateTime values.
        EXPECT_EQ(PdfDateText(ParsePdfDateText(c.text)), c.text);
    }
    EXPECT_EQ(PdfDateText(0), "D:18991230000000");
    // Half a millisecond short of the next second still shows that second.
    EXPECT_EQ(PdfDateText(EncodeDateTime(2024, 1, 1, 0, 0, 1, 999)), "D:20240101000001");
}

// The cases are one digit too few, one too many, a wrong prefix, hour 24, minute 60, second 60,
// month 13, a letter among the digits and an empty text.
TEST(PdfDateText, RejectsMalformedTexts) {
    for (const char* bad :
         {"D:2024030509070", "D:202403050907021", "X:20240305090702", "D:20240305240000",
          "D:20240305096000", "D:20240305090760", "D:20241305090702", "D:2024030509070a", ""}) {
        try {
            ParsePdfDateText(bad);
            // Reached only when the parser accepts the text; an exception of another type leaves
            // the loop and fails the test too.
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            // Wrong shape and out-of-range fields give the same message.
            EXPECT_STREQ(e.what(), "Invalid argument to date encode") << bad;
        }
    }
}

}  // namespace
