#pragma once
// Names of saved pages: the automatic numbered name and the characters a base name must not
// contain.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TAtomicFileWriter;

// The 20 characters, in the order the operator's message lists them.
inline constexpr std::string_view ForbiddenFileNameChars = "\\/:<>,|\"*&^%$#@[]{}'";

// True when the base name holds none of the forbidden characters and no control character.
bool IsValidFileName(std::string_view baseName);

// folder (a delimiter is added when missing) + base + "_" + k + ".jpg"; a base that holds a
// number field ("scan_{n:03}", app/name_pattern.h) has k in its place instead.
std::string AutomaticFileName(const std::string& folder, const std::string& baseName,
                              std::uint64_t k);

// Whether a name handed out for a file not yet written is path: such a name is taken.
using TReservedNames = std::function<bool(const std::string& path)>;

// An automatic name as chosen, with what it is made of for the next one.
struct TAutomaticName {
    std::string folder;
    std::string baseName;
    std::string path;
};

// The automatic name for the smallest k from 1 that names no existing entry and is not
// reserved. A folder or a link that bears the name is skipped too: no page can be written there.
TAutomaticName NextAutomaticName(const std::string& folder, const std::string& baseName,
                                 const TReservedNames& reserved = {});
std::string NextAutomaticFileName(const std::string& folder, const std::string& baseName);

// Gives the file the name chosen for it, or the next free one when another file has taken it
// since it was chosen (another run into the folder): an existing file is never replaced. The
// writer must keep existing files (TAtomicFileOptions::keepExisting). Returns the name taken;
// raises as TAtomicFileWriter::Commit.
std::string CommitUnderAutomaticName(TAtomicFileWriter& file, const TAutomaticName& name,
                                     const TReservedNames& reserved = {});
