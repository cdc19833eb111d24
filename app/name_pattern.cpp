/*
 * Checks and expands the brace fields of a file name pattern. One reader classifies the text from
 * an opening brace to the next closing one; the fault check calls it directly, while the other
 * functions share a replacement walk and differ in what they substitute. Dates and numbers are
 * filled by separate passes, each copying the other's fields through as written. Unknown fields
 * also pass through unchanged, so only the fault check reports them.
 */
#include "app/name_pattern.h"

#include <cstdio>

namespace {

// One field of a pattern, from an opening brace to its closing one.
struct TField {
    std::size_t start = 0, length = 0;  // the braces included
    enum class TKind { Number, Date, Time, Unknown } kind = TKind::Unknown;
    int digits = 0;  // the least digits of a number field
};

TField readField(const std::string& pattern, std::size_t start) {
    TField field;
    field.start = start;
    const std::size_t close = pattern.find('}', start);
    if (close == std::string::npos) {
        // An unclosed brace takes the rest of the pattern and stays Unknown, so a walk that skips
        // the field's length ends there.
        field.length = pattern.size() - start;
        return field;
    }
    field.length = close - start + 1;
    const std::string inside = pattern.substr(start + 1, close - start - 1);
    if (inside == "n") {
        // The width is one digit from 1 to 9 after "n:0": "{n:04}" gives 4, while "{n:4}",
        // "{n:00}" and "{n:010}" stay Unknown.
        field.kind = TField::TKind::Number;
    } else if (inside.size() == 4 && inside.compare(0, 3, "n:0") == 0 && inside[3] >= '1' &&
               inside[3] <= '9') {
        field.kind = TField::TKind::Number;
        field.digits = inside[3] - '0';
    } else if (inside == "date") {
        field.kind = TField::TKind::Date;
    } else if (inside == "time") {
        field.kind = TField::TKind::Time;
    }
    return field;
}

// The pattern with each field of the kinds given replaced by what fill makes of it.
template <typename Fill>
std::string replaceFields(const std::string& pattern, Fill fill) {
    std::string out;
    std::size_t at = 0;
    while (at < pattern.size()) {
        const std::size_t open = pattern.find('{', at);
        if (open == std::string::npos) break;
        const TField field = readField(pattern, open);
        out.append(pattern, at, open - at);
        out += fill(field, pattern.substr(open, field.length));
        // Continues after the field in the pattern, so braces in the substituted text are never
        // read as fields.
        at = open + field.length;
    }
    if (at < pattern.size()) out.append(pattern, at, std::string::npos);
    return out;
}

}  // namespace

std::optional<TPatternFault> NamePatternFault(const std::string& pattern) {
    for (std::size_t open = pattern.find('{'); open != std::string::npos;
         open = pattern.find('{', open + 1)) {
        const TField field = readField(pattern, open);
        if (field.kind == TField::TKind::Unknown)
            return TPatternFault{pattern.substr(open, field.length)};
    }
    return std::nullopt;
}

bool HasNumberField(const std::string& pattern) {
    bool found = false;
    // Run only to visit the fields; the rebuilt string is dropped.
    replaceFields(pattern, [&](const TField& field, const std::string& written) {
        found = found || field.kind == TField::TKind::Number;
        return written;
    });
    return found;
}

std::string WithDateAndTime(const std::string& pattern, const std::tm& when) {
    return replaceFields(pattern, [&](const TField& field, const std::string& written) {
        char text[32];
        if (field.kind == TField::TKind::Date) {
            // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024-01.
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", when.tm_year + 1900, when.tm_mon + 1,
                          when.tm_mday);
            return std::string(text);
        }
        if (field.kind == TField::TKind::Time) {
            std::snprintf(text, sizeof text, "%02d-%02d-%02d", when.tm_hour, when.tm_min,
                          when.tm_sec);
            return std::string(text);
        }
        return written;
    });
}

std::string NumberedName(const std::string& pattern, std::uint64_t k) {
    // Without a number field each k would give the same name, so the number is appended.
    if (!HasNumberField(pattern)) return pattern + "_" + std::to_string(k);
    return replaceFields(pattern, [&](const TField& field, const std::string& written) {
        if (field.kind != TField::TKind::Number) return written;
        std::string digits = std::to_string(k);
        // Pads but never cuts: with "{n:04}", 7 becomes "0007" and 12345 stays whole. The test
        // also keeps the unsigned subtraction from wrapping.
        if (int(digits.size()) < field.digits)
            digits.insert(0, std::size_t(field.digits) - digits.size(), '0');
        return digits;
    });
}
