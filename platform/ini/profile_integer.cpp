/*
 * Reads a setting's text as a 32-bit integer, giving nothing when any character does not fit.
 * Blanks are skipped only in front, so "12 " is refused.
 */
#include <limits>

#include "platform/ini/ini_file.h"

std::optional<int32_t> ParseProfileInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    bool hex = false;
    // The sign comes before the prefix: "-$10" gives -16, while "$-10" is refused at the "-".
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Reached by empty text, a lone sign or a bare prefix such as "0x".
    if (i == text.size()) return std::nullopt;

    // Hexadecimal is a 32-bit pattern ("$FFFFFFFF" is -1), decimal a signed value.
    const uint64_t limit = hex ? 0xFFFFFFFFull : negative ? 0x80000000ull : 0x7FFFFFFFull;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        value = value * (hex ? 16 : 10) + uint64_t(digit);
        // Checking after each digit keeps value within 32 bits before the next multiplication, so
        // a long digit string cannot overflow the 64 bits.
        if (value > limit) return std::nullopt;
    }
    const auto bits = static_cast<uint32_t>(value);
    // Negating in 64 bits lets "-2147483648" through, whose magnitude an int32_t cannot hold.
    const auto magnitude = static_cast<int64_t>(hex ? int64_t(int32_t(bits)) : int64_t(value));
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}
