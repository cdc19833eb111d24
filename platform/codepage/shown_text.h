#pragma once
// Text that came from outside (settings files, the environment, names typed or stored) and is
// about to be shown to the operator or written to a terminal: control characters in it would
// break lines, move the cursor or recolour the screen, so they are written as visible escapes.
#include <string>
#include <string_view>

// True when the UTF-8 text holds a C0 control (0x00 to 0x1F), DEL (0x7F) or a C1 control
// (U+0080 to U+009F).
bool HasControlCharacters(std::string_view text);

// The text with every such character escaped: "\n", "\r", "\t", "\xHH" for the other C0
// controls and DEL, "\u00HH" for the C1 controls. Everything else, Cyrillic included, stays.
std::string EscapeControlCharacters(std::string_view text);
