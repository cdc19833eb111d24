#pragma once
// Code-page conversions as the Windows code page tables give them, through glibc's iconv.
// Code pages are Windows numbers: 1250..1258, 874, 932, 936, 949, 950, 20127 (ASCII),
// 28591.. (ISO 8859), 65001 (UTF-8). A character that the target cannot hold becomes "?",
// a byte sequence that the source does not define becomes U+FFFD. As the Windows tables have
// it, a byte from 0x80 to 0x9F that a single-byte code page (874, 1250..1258) leaves undefined
// is the C1 control of the same value, both ways.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

constexpr int CP_UTF8 = 65001;

// The program's own narrow strings are UTF-8 (they come from Qt and the file system), so
// that is the system ANSI code page here.
int SystemAnsiCodePage();
// The Windows character set of a code page (1251 -> 204, 1250 -> 238, 932 -> 128); 1
// (DEFAULT_CHARSET) for one without its own.
int CharsetOfCodePage(int codePage);
// True for the double-byte (Far East) code pages 932, 936, 949, 950 and 1361.
bool IsMultiByteCodePage(int codePage);
// True when byte opens a two-byte character in that code page.
bool IsLeadByte(int codePage, uint8_t byte);
// The iconv name of a code page ("CP1251", "UTF-8"); empty for one iconv does not know.
std::string IconvName(int codePage);

// Raised when a code page has no conversion at all.
class ECodePageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::u16string CodePageToUtf16(std::string_view text, int codePage);
std::string Utf16ToCodePage(std::u16string_view text, int codePage);
std::string ConvertCodePage(std::string_view text, int fromCodePage, int toCodePage);
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// True when code page 1252 holds the character as the byte of the same value: every
// character below U+0080, the five C1 controls the code page leaves undefined (U+0081,
// U+008D, U+008F, U+0090, U+009D) and the characters U+00A0..U+00FF.
bool Cp1252KeepsCodePoint(char32_t codePoint);
