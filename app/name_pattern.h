#pragma once
// Name patterns of a batch's files: "{n}" the file's number, "{n:04}" the number in at least
// four digits, "{date}" the day the scan began (YYYY-MM-DD), "{time}" its time (HH-MM-SS, no
// colon, which file names shared with Windows cannot hold).
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

// A field the pattern cannot be read by: an unknown one ("{page}"), or a brace left open.
struct TPatternFault {
    std::string field;  // as written, "{page}" or "{n"
};
std::optional<TPatternFault> NamePatternFault(const std::string& pattern);

// True when the pattern holds a number field.
bool HasNumberField(const std::string& pattern);

// The date and time fields filled in from when, the number fields kept for NumberedName.
std::string WithDateAndTime(const std::string& pattern, const std::tm& when);

// The number fields filled in with k; a pattern without one is followed by "_" and k, as the
// window's automatic names are ("scan" gives "scan_3").
std::string NumberedName(const std::string& pattern, std::uint64_t k);
