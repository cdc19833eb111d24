#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "pdf/pdf_write.h"

namespace {
// Far more decimals than any page geometry needs; keeps the text bounded.
constexpr int kMaxDecimals = 30;
}  // namespace

std::string FormatPdfFixed(double value, int decimals) {
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    // NaN and infinity have no PDF form; they write as zero rather than as broken syntax.
    if (!std::isfinite(value)) value = 0;
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);

    // The expansion on which halves are decided: 17 decimals below 10, 18 significant digits
    // above, rounded exactly, ties to even. to_chars writes it with a '.' and plain digits
    // whatever locale the process runs in (printf would write the decimal comma of
    // ru_RU or de_DE).
    std::string whole, fraction;
    char text[400];
    if (magnitude < 10) {
        const char* end =
            std::to_chars(text, text + sizeof text, magnitude, std::chars_format::fixed, 17).ptr;
        const char* point = std::find<const char*>(text, end, '.');
        whole.assign(text, std::size_t(point - text));
        fraction.assign(point + 1, std::size_t(end - point - 1));
    } else {
        const char* end =
            std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 17)
                .ptr;
        const char* e = std::find<const char*>(text, end, 'e');
        int exponent = 0;
        std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
        std::string digits;
        digits += text[0];
        digits.append(text + 2, e - (text + 2));
        if (exponent + 1 >= static_cast<int>(digits.size())) {
            whole = digits + std::string(exponent + 1 - digits.size(), '0');
        } else {
            whole = digits.substr(0, exponent + 1);
            fraction = digits.substr(exponent + 1);
        }
    }

    bool roundUp = false;
    if (static_cast<int>(fraction.size()) > decimals) {
        roundUp = fraction[decimals] >= '5';
        fraction.resize(decimals);
    } else {
        fraction.append(decimals - fraction.size(), '0');
    }
    std::string digits = whole + fraction;
    if (roundUp) {
        int i = static_cast<int>(digits.size()) - 1;
        for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
        if (i >= 0)
            ++digits[i];
        else
            digits.insert(digits.begin(), '1');
    }
    const std::size_t wholeLength = digits.size() - decimals;
    std::string result = negative ? "-" : "";
    result.append(digits, 0, wholeLength);
    if (decimals > 0) {
        result += '.';
        result.append(digits, wholeLength, std::string::npos);
    }
    return result;
}
