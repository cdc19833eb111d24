/*
 * Converts text between numbered code pages, UTF-16 and UTF-8 through iconv, with UTF-16 as the
 * middle step between two different code pages. A code page number becomes an iconv name, and a
 * converter then runs until it meets something it cannot convert. The calling loop writes a
 * substitute, steps over the offending source unit, resets the converter and goes on, so bad text
 * costs single characters, while a code page without a conversion raises ECodePageError. Each
 * conversion opens its own iconv handle.
 */
#include "platform/codepage/codepage.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// One conversion through iconv. Undefined input becomes the replacement, characters the
// target cannot hold become "?", as the Windows calls substitute their default characters.
class Converter {
public:
    Converter(const std::string& to, const std::string& from)
        : handle_(iconv_open(to.c_str(), from.c_str())) {
        // iconv_open reports failure as -1, not null. Throwing here means the destructor does not
        // run, so iconv_close never gets that value.
        if (handle_ == reinterpret_cast<iconv_t>(-1))
            throw ECodePageError("No conversion from " + from + " to " + to);
    }
    ~Converter() { iconv_close(handle_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Returns false when a character could not be converted (in is then at that character).
    bool convert(const char*& in, std::size_t& inLeft, std::string& out) {
        char chunk[1024];
        while (inLeft > 0) {
            char* dst = chunk;
            std::size_t dstLeft = sizeof chunk;
            char* src = const_cast<char*>(in);
            const std::size_t rc = iconv(handle_, &src, &inLeft, &dst, &dstLeft);
            // Saved at once, before append can allocate and change errno.
            const int error = errno;
            in = src;
            out.append(chunk, dst - chunk);
            if (rc != static_cast<std::size_t>(-1)) continue;
            // E2BIG only means that the chunk is full. What it holds has been appended and in has
            // moved on, so the next round continues with an empty chunk.
            if (error == E2BIG) continue;
            return false;
        }
        return true;
    }
    // Puts the handle back in its initial state, so that nothing left from the failed character
    // affects the next one.
    void reset() { iconv(handle_, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t handle_;
};

// Turns the empty name of an unknown code page into an exception, so a Converter is not opened
// with an empty name.
std::string nameOrThrow(int codePage) {
    std::string name = IconvName(codePage);
    if (name.empty()) throw ECodePageError("Unknown code page " + std::to_string(codePage));
    return name;
}

// Converts, stepping over what cannot be converted: replacementAt gives what stands in the
// target for the source unit at that place.
template <class Replacement>
std::string convertAll(std::string_view text, const std::string& from, const std::string& to,
                       std::size_t sourceUnit, Replacement replacementAt) {
    Converter converter(to, from);
    std::string out;
    // Twice the input fits single-byte text turned into UTF-16 exactly; other results may make the
    // string grow.
    out.reserve(text.size() * 2);
    const char* in = text.data();
    std::size_t left = text.size();
    while (!converter.convert(in, left, out)) {
        out += replacementAt(in);
        // The rest may be shorter than a unit, so the step is capped. A failed convert leaves at
        // least one byte, so each round moves forward and the loop ends.
        const std::size_t skip = std::min(left, sourceUnit);
        in += skip;
        left -= skip;
        converter.reset();
    }
    return out;
}

// The Windows tables of the single-byte code pages give each byte from 0x80 to 0x9F that the
// code page leaves undefined the C1 control of the same value, both ways (0x81 <-> U+0081 in
// 1252); iconv refuses those bytes.
bool keepsUndefinedC1(int codePage) {
    return codePage == 874 || (codePage >= 1250 && codePage <= 1258);
}

// Asks iconv whether the code page itself lacks this byte, by trying to decode it alone. This
// suits single-byte code pages, where one byte is a whole character.
bool undefinedByte(const std::string& codePageName, uint8_t byte) {
    Converter converter("UTF-16LE", codePageName);
    const char one = static_cast<char>(byte);
    const char* in = &one;
    std::size_t left = 1;
    std::string out;
    return !converter.convert(in, left, out);
}

// Gives the units in the machine's own byte order, which has to be little-endian to agree with
// kUtf16.
std::string u16Bytes(std::u16string_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

std::u16string u16FromBytes(const std::string& bytes) {
    // An odd last byte would be dropped by the division.
    std::u16string out(bytes.size() / 2, u'\0');
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

// Naming the byte order keeps iconv from writing a byte order mark, as plain "UTF-16" would.
const std::string kUtf16 = "UTF-16LE";
const std::string kReplacementUtf16("\xFD\xFF", 2);  // U+FFFD, little-endian

}  // namespace

int SystemAnsiCodePage() {
    return CP_UTF8;
}

int CharsetOfCodePage(int codePage) {
    switch (codePage) {
        case 1252:
            return 0;
        case 932:
            return 128;
        case 949:
            return 129;
        case 1361:
            return 130;
        case 936:
            return 134;
        case 950:
            return 136;
        case 1253:
            return 161;
        case 1254:
            return 162;
        case 1258:
            return 163;
        case 1255:
            return 177;
        case 1256:
            return 178;
        case 1257:
            return 186;
        case 1251:
            return 204;
        case 874:
            return 222;
        case 1250:
            return 238;
        default:
            // UTF-8 ends up here too, so the system code page has character set 1.
            return 1;
    }
}

bool IsMultiByteCodePage(int codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 ||
           codePage == 1361;
}

// Judges the byte by its value alone. Trail bytes can have the same values, so a caller must walk
// the text from a character boundary.
bool IsLeadByte(int codePage, uint8_t byte) {
    switch (codePage) {
        case 932:
            // The gap from 0xA0 to 0xDF is left out because the half-width katakana there are
            // single bytes.
            return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        case 936:
        case 949:
        case 950:
            return byte >= 0x81 && byte <= 0xFE;
        case 1361:
            return (byte >= 0x84 && byte <= 0xD3) || (byte >= 0xD8 && byte <= 0xF9);
        default:
            return false;
    }
}

std::string IconvName(int codePage) {
    switch (codePage) {
        case CP_UTF8:
            return "UTF-8";
        case 20127:
            return "ASCII";
        case 1200:
            return "UTF-16LE";
        case 1201:
            return "UTF-16BE";
        case 1361:
            return "JOHAB";
        case 20866:
            return "KOI8-R";
        case 21866:
            return "KOI8-U";
        default:
            break;
    }
    if (codePage >= 28591 && codePage <= 28606)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    if (codePage <= 0) return {};
    std::string name = "CP" + std::to_string(codePage);
    // Opened only to learn whether iconv knows the name, then closed again.
    iconv_t probe = iconv_open("UTF-16LE", name.c_str());
    if (probe == reinterpret_cast<iconv_t>(-1)) return {};
    iconv_close(probe);
    return name;
}

std::u16string CodePageToUtf16(std::string_view text, int codePage) {
    // Empty text returns before the code page is looked at, so even an unknown one does not throw
    // here.
    if (text.empty()) return {};
    const bool c1 = keepsUndefinedC1(codePage);
    return u16FromBytes(convertAll(text, nameOrThrow(codePage), kUtf16, 1, [c1](const char* at) {
        const uint8_t byte = static_cast<uint8_t>(*at);
        // Byte 0x81 in 1252 is refused by iconv and comes out as 0x81 0x00, which is U+0081.
        // Outside that range, or in another code page, a refused byte becomes U+FFFD.
        if (c1 && byte >= 0x80 && byte <= 0x9F) return std::string{static_cast<char>(byte), '\0'};
        return kReplacementUtf16;
    }));
}

std::string Utf16ToCodePage(std::u16string_view text, int codePage) {
    if (text.empty()) return {};
    const std::string name = nameOrThrow(codePage);
    const bool c1 = keepsUndefinedC1(codePage);
    // The loop is written out here, not left to convertAll, because the step varies: two bytes for
    // a single unit, four for a surrogate pair.
    Converter converter(name, kUtf16);
    std::string out;
    const std::string bytes = u16Bytes(text);
    const char* in = bytes.data();
    std::size_t left = bytes.size();
    while (!converter.convert(in, left, out)) {
        const char16_t unit =
            static_cast<char16_t>(static_cast<uint8_t>(in[0]) | static_cast<uint8_t>(in[1]) << 8);
        // In 1252, U+0081 is kept as byte 0x81, which the code page leaves undefined. U+0080
        // becomes "?", because byte 0x80 already stands for the euro sign.
        if (c1 && unit >= 0x80 && unit <= 0x9F && undefinedByte(name, static_cast<uint8_t>(unit)))
            out += static_cast<char>(unit);
        else
            out += '?';  // a lone surrogate or a character the code page lacks
        // A high surrogate has 0xD8 to 0xDB as its upper byte. U+1F600 is stored as 3D D8 00 DE,
        // so all four bytes are skipped and one "?" stands for the character, not two.
        const bool pair = left >= 4 && (static_cast<uint8_t>(in[1]) & 0xFC) == 0xD8;
        const std::size_t skip = std::min(left, std::size_t(pair ? 4 : 2));
        in += skip;
        left -= skip;
        converter.reset();
    }
    return out;
}

std::string ConvertCodePage(std::string_view text, int fromCodePage, int toCodePage) {
    // Equal code pages return the text untouched: invalid bytes stay and the number is not
    // checked.
    if (fromCodePage == toCodePage) return std::string(text);
    return Utf16ToCodePage(CodePageToUtf16(text, fromCodePage), toCodePage);
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    return CodePageToUtf16(utf8, CP_UTF8);
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    if (utf16.empty()) return {};
    // A lone surrogate cannot be written as UTF-8: the replacement stands for it.
    return convertAll(u16Bytes(utf16), kUtf16, "UTF-8", 2,
                      [](const char*) { return std::string("\xEF\xBF\xBD"); });
}

bool Cp1252KeepsCodePoint(char32_t codePoint) {
    if (codePoint < 0x80) return true;
    if (codePoint > 0xFF) return false;
    // Built on the first call that needs it and then reused. Each value is sent through the real
    // conversion and kept if the same byte comes back: U+00E9 gives 0xE9 and is kept, U+0080 gives
    // "?" and is not.
    static const std::array<bool, 128> table = [] {
        std::array<bool, 128> keeps{};
        for (int c = 0x80; c <= 0xFF; ++c) {
            try {
                keeps[c - 0x80] = Utf16ToCodePage(std::u16string(1, static_cast<char16_t>(c)),
                                                  1252) == std::string(1, static_cast<char>(c));
            } catch (const ECodePageError&) {
                // Without a 1252 conversion, only the range from U+00A0 up counts as kept.
                keeps[c - 0x80] = c >= 0xA0;
            }
        }
        return keeps;
    }();
    return table[codePoint - 0x80];
}
