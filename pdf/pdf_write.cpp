/*
 * Formats numbers, strings, names and pixels as PDF bytes in a fixed buffer that is emptied into a
 * destination stream. position_ counts the bytes waiting in the buffer, and destinationOffset_ is
 * where they will land. Short items make room first and are then stored without further checks,
 * while long blocks flush the buffer and bypass it. Whoever reads the destination directly must
 * call Flush first, or the last bytes are still missing there.
 */
#include "pdf/pdf_write.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage/codepage.h"
#include "platform/streams/streams.h"

namespace {

// The two digits of n stand at 2n and 2n + 1, so 42 is found at 84 and 85.
constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Digits of value written backwards from end, two at a time; returns the first digit.
char* putDigits(char* end, uint64_t value) {
    // 12345 stores 45, then 23, and leaves 1 for the single-digit branch below, so no leading zero
    // appears; 0 gives one "0".
    while (value >= 100) {
        const unsigned pair = static_cast<unsigned>(value % 100) * 2;
        value /= 100;
        *--end = kTwoDigits[pair + 1];
        *--end = kTwoDigits[pair];
    }
    if (value < 10) {
        *--end = static_cast<char>('0' + value);
    } else {
        *--end = kTwoDigits[value * 2 + 1];
        *--end = kTwoDigits[value * 2];
    }
    return end;
}

// Decimal text of a signed value into text; its length.
int formatInt(int64_t value, char* text) {
    char scratch[24];
    char* end = scratch + sizeof scratch;
    const bool negative = value < 0;
    // Negating as unsigned is defined even for the lowest int64_t, whose magnitude no int64_t can
    // hold.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : value;
    char* start = putDigits(end, magnitude);
    if (negative) *--start = '-';
    const int length = static_cast<int>(end - start);
    std::memcpy(text, start, length);
    return length;
}

bool escapedInName(uint8_t byte) {
    // Space goes with the control bytes: it would end the name for any reader, so it is escaped.
    if (byte <= 0x20 || byte >= 0x7F) return true;
    // These delimiters would end the name or start another token, and '#' itself introduces an
    // escape.
    switch (byte) {
        case '#':
        case '%':
        case '(':
        case ')':
        case '/':
        case '<':
        case '>':
        case '[':
        case ']':
        case '{':
        case '}':
            return true;
        default:
            return false;
    }
}

}  // namespace

// Counting starts at the destination's present position, so offsets are places in the destination,
// not bytes written through this object.
TPdfWrite::TPdfWrite(TStream& destination, int codePage)
    : destination_(destination), destinationOffset_(destination.Position()), codePage_(codePage) {}

// Does no check of its own: the caller must have made room for count bytes.
void TPdfWrite::putRaw(const char* data, std::size_t count) {
    std::memcpy(buffer_ + position_, data, count);
    position_ += static_cast<int>(count);
}

TPdfWrite& TPdfWrite::WriteChar(char byte) {
    if (position_ >= EndMark) Flush();
    buffer_[position_++] = byte;
    return *this;
}

TPdfWrite& TPdfWrite::WriteInt(int32_t value) {
    reserve(16);
    position_ += formatInt(value, buffer_ + position_);
    return *this;
}

TPdfWrite& TPdfWrite::WriteIntSpace(int32_t value) {
    reserve(16);
    position_ += formatInt(value, buffer_ + position_);
    buffer_[position_++] = ' ';
    return *this;
}

TPdfWrite& TPdfWrite::WriteInt64(int64_t value) {
    reserve(24);
    position_ += formatInt(value, buffer_ + position_);
    return *this;
}

// Writes the lowest width digits, padded with zeros, and one space: 1234 at width 10 gives
// "0000001234 ", but 12345 at width 3 gives "345 ". Negative values become zero, and the width is
// held to 1 to 15 so that the digits and space fit the 16 bytes reserved.
TPdfWrite& TPdfWrite::WritePaddedInt(int64_t value, int width) {
    reserve(16);
    width = std::clamp(width, 1, 15);
    char padded[16];
    std::memset(padded, '0', 15);
    padded[15] = ' ';
    char digits[24];
    char* end = digits + sizeof digits;
    const char* start = putDigits(end, value < 0 ? 0 : static_cast<uint64_t>(value));
    const int count = std::min(static_cast<int>(end - start), 15);
    std::memcpy(padded + 15 - count, end - count, count);
    putRaw(padded + 15 - width, width + 1);
    return *this;
}

TPdfWrite& TPdfWrite::WriteText(std::string_view text) {
    if (text.empty()) return *this;
    return WriteBytes(text.data(), text.size());
}

TPdfWrite& TPdfWrite::WriteBytes(const void* data, std::size_t count) {
    if (count == 0) return *this;
    if (position_ + count < static_cast<std::size_t>(EndMark)) {
        putRaw(static_cast<const char*>(data), count);
        return *this;
    }
    // Long data goes straight to the destination: no copy through the buffer.
    Flush();
    destination_.WriteBuffer(data, static_cast<int64_t>(count));
    destinationOffset_ += static_cast<int64_t>(count);
    return *this;
}

TPdfWrite& TPdfWrite::WriteReal(double value) {
    reserve(32);
    const std::string text = FormatPdfFixed(value, 2);
    // Two decimals always: "x.00" loses the point and both zeros, "x.y0" the zero.
    std::size_t length = text.size();
    // "12.00" becomes "12", "12.50" becomes "12.5" and "12.05" stays whole.
    if (text[length - 1] == '0') length -= text[length - 2] == '0' ? 3 : 1;
    return WriteBytes(text.data(), length);
}

TPdfWrite& TPdfWrite::WriteRealSpace(double value) {
    reserve(32);
    // Catches both signs near zero: 0.009 and -0.009 give "0 ", while 0.01 itself goes through
    // WriteReal.
    if (value > -0.01 && value < 0.01) return WriteBytes("0 ", 2);
    WriteReal(value);
    return WriteChar(' ');
}

// Keeps trailing zeros and adds the space itself, so callers put the next operand straight after
// it.
TPdfWrite& TPdfWrite::WriteRealFixed(double value, int decimals) {
    reserve(32);
    const std::string text = FormatPdfFixed(value, decimals);
    WriteBytes(text.data(), text.size());
    return WriteChar(' ');
}

TPdfWrite& TPdfWrite::WriteEscapedText(std::string_view bytes) {
    for (const char c : bytes) {
        if (position_ >= EscapeMark) Flush();
        char* out = buffer_ + position_;
        switch (static_cast<uint8_t>(c)) {
            case 0x00:
                // All three octal digits are needed: after a shorter escape, a digit that follows
                // in the text would be read as part of it.
                std::memcpy(out, "\\000", 4), position_ += 4;
                continue;
            case 0x08:
                out[1] = 'b';
                break;
            case 0x09:
                out[1] = 't';
                break;
            case 0x0A:
                out[1] = 'n';
                break;
            case 0x0C:
                out[1] = 'f';
                break;
            // A bare carriage return inside a literal string is read back as a line feed, so it
            // must be escaped.
            case 0x0D:
                out[1] = 'r';
                break;
            case '(':
            case ')':
            case '\\':
                out[1] = c;
                break;
            default:
                *out = c, position_ += 1;
                continue;
        }
        out[0] = '\\';
        position_ += 2;
    }
    return *this;
}

// The caller writes the slash. "A B" becomes "A#20B", and the name ends at the first zero byte,
// which a PDF name cannot hold.
TPdfWrite& TPdfWrite::WriteEscapedName(std::string_view name) {
    for (const char c : name) {
        if (c == '\0') break;
        if (position_ >= EscapeMark) Flush();
        const uint8_t byte = static_cast<uint8_t>(c);
        if (escapedInName(byte)) {
            buffer_[position_++] = '#';
            buffer_[position_++] = kHexDigits[byte >> 4];
            buffer_[position_++] = kHexDigits[byte & 15];
        } else {
            buffer_[position_++] = c;
        }
    }
    return *this;
}

TPdfWrite& TPdfWrite::WriteHex4(uint16_t value) {
    if (position_ >= EscapeMark) Flush();
    for (int shift = 12; shift >= 0; shift -= 4)
        buffer_[position_++] = kHexDigits[(value >> shift) & 15];
    return *this;
}

TPdfWrite& TPdfWrite::WriteUtf16Hex(const char16_t* units, std::size_t count) {
    while (count > 0) {
        std::size_t chunk = count;
        if (position_ + 4 * count >= static_cast<std::size_t>(EndMark)) {
            Flush();
            // 127 units make 508 digits, which an emptied buffer must be able to hold; the loop
            // then tries the rest again.
            chunk = std::min<std::size_t>(count, 127);
        }
        for (std::size_t i = 0; i < chunk; ++i) {
            const uint16_t unit = units[i];
            char* out = buffer_ + position_;
            out[0] = kHexDigits[unit >> 12];
            out[1] = kHexDigits[(unit >> 8) & 15];
            out[2] = kHexDigits[(unit >> 4) & 15];
            out[3] = kHexDigits[unit & 15];
            position_ += 4;
        }
        units += chunk;
        count -= chunk;
    }
    return *this;
}

TPdfWrite& TPdfWrite::WriteAnsiAsUtf16Hex(std::string_view text) {
    const std::u16string units = CodePageToUtf16(text, codePage_);
    return WriteUtf16Hex(units.data(), units.size());
}

// Reverses each pixel's first three bytes, blue first in memory, to red, green, blue. The stride
// is in bytes and signed: 4 skips a fourth byte, and a negative one walks backwards.
TPdfWrite& TPdfWrite::WriteRGB(const uint8_t* pixels, std::ptrdiff_t stride, int count) {
    for (int i = 0; i < count; ++i, pixels += stride) {
        if (position_ >= EscapeMark) Flush();
        char* out = buffer_ + position_;
        out[0] = static_cast<char>(pixels[2]);
        out[1] = static_cast<char>(pixels[1]);
        out[2] = static_cast<char>(pixels[0]);
        position_ += 3;
    }
    return *this;
}

// 0x123456 with length 3 gives the bytes 12 34 56; with length 2 the top byte is dropped, leaving
// 34 56.
TPdfWrite& TPdfWrite::WriteBigEndian(uint32_t value, int length) {
    reserve(4);
    length = std::clamp(length, 1, 4);
    for (int i = length - 1; i >= 0; --i)
        buffer_[position_++] = static_cast<char>(value >> (8 * i));
    return *this;
}

TPdfWrite& TPdfWrite::WriteIsoDateTime(TDateTime value) {
    return WriteText(IsoDateTimeText(value));
}

// The counters move only after the write returns, so if it throws, they still describe the
// unwritten bytes.
TPdfWrite& TPdfWrite::Flush() {
    destination_.WriteBuffer(buffer_, position_);
    destinationOffset_ += position_;
    position_ = 0;
    return *this;
}

std::string TPdfWrite::ContentsAsText() {
    // With nothing handed on yet, the buffer is the whole text. Otherwise the destination must
    // allow seeking and reading; reading everything from 0 brings its position back to the end,
    // where writing goes on.
    if (destinationOffset_ == 0) return std::string(buffer_, position_);
    Flush();
    std::string text(static_cast<std::size_t>(destinationOffset_), '\0');
    destination_.SetPosition(0);
    destination_.ReadBuffer(text.data(), destinationOffset_);
    return text;
}

// Takes up the destination's position after something else has moved it. Bytes still buffered land
// at that new position, so flush before the move if they belong earlier.
void TPdfWrite::SyncWithDestination() {
    Flush();
    destinationOffset_ = destination_.Position();
}
