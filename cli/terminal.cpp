#include "cli/terminal.h"

#include <cstdio>
#include <string>

#include "platform/codepage/shown_text.h"

void SayLine(std::string_view text) {
    std::fprintf(stderr, "velorin-scan: %s\n", EscapeControlCharacters(text).c_str());
}

void SayLines(std::string_view text) {
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        SayLine(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return;
        start = end + 1;
    }
}
