#include "cli/terminal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/codepage/shown_text.h"
#include "platform/signals/end_signals.h"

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

TPromptAnswer AskForNextPage(const std::string& question) {
    std::fprintf(stderr, "velorin-scan: %s", EscapeControlCharacters(question).c_str());
    std::fflush(stderr);
    std::string line;
    for (;;) {
        // The end signals restart a plain read: the input is polled so that one ends the wait.
        if (CaughtEndSignal() != 0) return TPromptAnswer::Finish;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, 100);
        if (ready < 0 && errno != EINTR) return TPromptAnswer::Finish;
        if (ready <= 0) continue;
        char c = 0;
        const ssize_t got = read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return TPromptAnswer::Finish;
        if (c == '\n') break;
        line += c;
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    // The q key under a Russian layout gives "й".
    const bool finish = line == "q" || line == "Q" || line == "й" || line == "Й";
    return finish ? TPromptAnswer::Finish : TPromptAnswer::Next;
}
