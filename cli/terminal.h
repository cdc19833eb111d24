#pragma once
// What velorin-scan writes to the terminal. Names and texts in it come from outside (file names,
// --out and --source, scanner names and messages): their control characters are written as
// visible escapes, as the windows show them, so that none can break a line, move the cursor or
// recolour the screen.
#include <string>
#include <string_view>

// "velorin-scan: <text>" on standard error, the text on one line.
void SayLine(std::string_view text);
// The same for each line of a text of several (a message box's), each line escaped.
void SayLines(std::string_view text);

// The operator's answer to a question asked on the terminal.
enum class TPromptAnswer { Next, Finish };
// Writes the question to standard error and reads a line from standard input: "q" (or "Q", or
// "й", the same key under a Russian layout) finishes, as do the input's end and an end signal; any
// other line goes on.
TPromptAnswer AskForNextPage(const std::string& question);
