// Settings files with the private-profile rules: "[Section]" lines, "key=value" lines, names
// matched ignoring case, values trimmed of blanks and of one pair of enclosing quotes. A write
// changes only its own line and keeps every other line as it was.
#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <string>
#include <vector>

#include "platform/ini/ini_file.h"
#include "platform/streams/atomic_file.h"
#include "platform/streams/files.h"
#include "platform/streams/name_match.h"
#include "platform/streams/streams.h"

namespace {

std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Every line keeps its own line end, so a write gives back each line it did not change byte
// for byte, in a file of mixed line ends too.
struct Lines {
    std::vector<std::string> lines;  // without their line ends
    std::vector<std::string> ends;   // "\r\n", "\n", or "" for a last line without one
    std::string eol = "\n";          // for new lines: "\r\n" when the file has any
    bool byteOrderMark = false;      // kept when the file is written again
};

// False when the file exists but cannot be read: a write must not replace what it never saw.
bool readLines(const std::string& fileName, Lines& out) {
    if (!EntryExists(fileName)) return true;
    if (OversizedProfileFile(fileName)) {
        errno = EFBIG;
        return false;
    }
    std::string text;
    try {
        TFileStream in(fileName, fmOpenRead);
        text.resize(static_cast<std::size_t>(in.Size()));
        text.resize(static_cast<std::size_t>(in.Read(text.data(), int64_t(text.size()))));
    } catch (const EStreamError& error) {
        errno = error.SystemError();
        return false;
    } catch (const std::exception&) {
        errno = 0;
        return false;
    }
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        out.byteOrderMark = true;
        text.erase(0, 3);
    }
    if (text.find("\r\n") != std::string::npos) out.eol = "\r\n";
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        std::string line = text.substr(start, end - start);
        std::string lineEnd = last ? "" : "\n";
        if (!last && !line.empty() && line.back() == '\r') {
            line.pop_back();
            lineEnd = "\r\n";
        }
        out.lines.push_back(std::move(line));
        out.ends.push_back(std::move(lineEnd));
        start = end + 1;
    }
    return true;
}

// A new line before index at. A file whose last line had no line end keeps it that way.
void insertLine(Lines& file, std::size_t at, std::string line) {
    std::string end = file.eol;
    if (at == file.lines.size() && at > 0 && file.ends[at - 1].empty()) {
        file.ends[at - 1] = file.eol;
        end.clear();
    }
    file.lines.insert(file.lines.begin() + std::ptrdiff_t(at), std::move(line));
    file.ends.insert(file.ends.begin() + std::ptrdiff_t(at), std::move(end));
}

// The name of a "[Name]" line, or nothing.
std::optional<std::string_view> sectionName(std::string_view line) {
    const std::string_view t = trim(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    const auto close = t.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return trim(t.substr(1, close - 1));
}

std::optional<std::string_view> keyName(std::string_view line) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return trim(line.substr(0, eq));
}

struct Found {
    std::ptrdiff_t section = -1;     // line index of the header
    std::ptrdiff_t sectionEnd = -1;  // one past its last non-blank line
    std::ptrdiff_t key = -1;
};

// The names are matched trimmed on both sides, as they are read from the file.
Found find(const Lines& file, std::string_view section, std::string_view key) {
    section = trim(section);
    key = trim(key);
    Found found;
    for (std::size_t i = 0; i < file.lines.size(); ++i) {
        const auto name = sectionName(file.lines[i]);
        if (found.section >= 0) {
            if (name) break;
            if (!trim(file.lines[i]).empty()) found.sectionEnd = std::ptrdiff_t(i) + 1;
            const auto k = keyName(file.lines[i]);
            if (found.key < 0 && k && EqualIgnoringCase(*k, key)) found.key = std::ptrdiff_t(i);
        } else if (name && EqualIgnoringCase(*name, section)) {
            found.section = std::ptrdiff_t(i);
            found.sectionEnd = found.section + 1;
        }
    }
    return found;
}

std::string unquote(std::string_view value) {
    value = trim(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

// At most count characters of UTF-8 text, never cutting a character in two.
std::string firstCharacters(const std::string& text, std::size_t count) {
    std::size_t chars = 0, i = 0;
    for (; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (chars == count) break;
        ++chars;
    }
    return text.substr(0, i);
}

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// The value as the line holds it: quoted where a read would otherwise trim its blanks or take
// off quotes of its own, so what is written is what is read back.
std::string storedValue(const std::string& value) {
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    if (trim(value).size() == value.size() && !quoted) return value;
    return "\"" + value + "\"";
}

}  // namespace

std::optional<std::uintmax_t> OversizedProfileFile(const std::string& fileName) {
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const auto size = std::uintmax_t(info.st_size);
    if (size <= MaxProfileFileBytes) return std::nullopt;
    return size;
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, std::size_t size,
                                    const std::string& fileName) {
    if (size == 0) return std::string();
    Lines file;
    std::string value(trim(defaultValue));
    if (readLines(fileName, file)) {
        const Found found = find(file, section, key);
        if (found.key >= 0) {
            const std::string& line = file.lines[std::size_t(found.key)];
            value = unquote(std::string_view(line).substr(line.find('=') + 1));
        }
    }
    return firstCharacters(value, size - 1);
}

bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& fileName) {
    // A line break in any part would add lines of its own to the file.
    // A key beginning with "[" would make its line read as a section when the value holds a
    // "]".
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value) ||
        section.find(']') != std::string::npos || key.find('=') != std::string::npos ||
        trim(key).empty() || trim(key).front() == '[') {
        errno = EINVAL;
        return false;
    }
    Lines file;
    if (!readLines(fileName, file)) return false;
    const Found found = find(file, section, key);
    const std::string entry = key + "=" + storedValue(value);
    if (found.key >= 0) {
        file.lines[std::size_t(found.key)] = entry;
    } else if (found.section >= 0) {
        insertLine(file, std::size_t(found.sectionEnd), entry);
    } else {
        if (!file.ends.empty() && file.ends.back().empty()) file.ends.back() = file.eol;
        for (std::string line : {"[" + section + "]", entry}) {
            file.lines.push_back(std::move(line));
            file.ends.push_back(file.eol);
        }
    }
    std::string text = file.byteOrderMark ? "\xEF\xBB\xBF" : "";
    for (std::size_t i = 0; i < file.lines.size(); ++i) text += file.lines[i] + file.ends[i];
    try {
        TAtomicFileWriter writer(fileName);
        writer.Stream().WriteBuffer(text.data(), int64_t(text.size()));
        // No flush to disk: the rename alone keeps a crash from leaving half a file, and a
        // flush per key would make closing the main window take a noticeable moment.
        writer.Commit();
    } catch (const EStreamError& error) {
        errno = error.SystemError();  // the reason, as the system's own call leaves it
        return false;
    } catch (const std::exception&) {
        errno = 0;
        return false;
    }
    return true;
}
