#include "platform/codepage/shown_text.h"

namespace {

// The length of the control character at the start of text, or 0.
std::size_t controlLength(std::string_view text) {
    const auto first = static_cast<unsigned char>(text[0]);
    if (first < 0x20 || first == 0x7F) return 1;
    // A C1 control in UTF-8 is 0xC2 followed by 0x80 to 0x9F. A lone byte of that range is a
    // continuation byte of some letter and is left alone.
    if (first == 0xC2 && text.size() > 1) {
        const auto second = static_cast<unsigned char>(text[1]);
        if (second >= 0x80 && second <= 0x9F) return 2;
    }
    return 0;
}

}  // namespace

bool HasControlCharacters(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (controlLength(text.substr(i)) != 0) return true;
    return false;
}

std::string EscapeControlCharacters(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = controlLength(text.substr(i));
        if (length == 0) {
            shown += text[i++];
            continue;
        }
        const auto code = static_cast<unsigned char>(text[i + length - 1]);
        switch (code) {
            case '\n':
                shown += "\\n";
                break;
            case '\r':
                shown += "\\r";
                break;
            case '\t':
                shown += "\\t";
                break;
            default:
                shown += length == 1 ? "\\x" : "\\u00";
                shown += kHex[code >> 4];
                shown += kHex[code & 0xF];
                break;
        }
        i += length;
    }
    return shown;
}
