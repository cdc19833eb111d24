#pragma once
// Names of saved pages: the automatic numbered name and the characters a base name must not
// contain.
#include <cstdint>
#include <string>
#include <string_view>

// The 20 characters, in the order the operator's message lists them.
inline constexpr std::string_view ForbiddenFileNameChars = "\\/:<>,|\"*&^%$#@[]{}'";

// True when the base name holds none of the forbidden characters and no control character.
bool IsValidFileName(std::string_view baseName);

// folder (a delimiter is added when missing) + base + "_" + k + ".jpg".
std::string AutomaticFileName(const std::string& folder, const std::string& baseName,
                              std::uint64_t k);

// The automatic name for the smallest k from 1 that names no existing entry. A folder that
// bears the name is skipped too: writing there would fail for every page.
std::string NextAutomaticFileName(const std::string& folder, const std::string& baseName);
