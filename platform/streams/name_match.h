#pragma once
// Wildcard matching of file names the way the file dialogs and folder searches expect it.
#include <string_view>

// True when name matches mask: "*" any run of characters, "?" exactly one character, letter
// case ignored (ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters of UTF-8 names).
// "*.*" matches every name, with or without a dot.
bool MatchesMask(std::string_view name, std::string_view mask);

// True when a and b are the same text but for letter case, by the same folding.
bool EqualIgnoringCase(std::string_view a, std::string_view b);
