// Settings files: any file text is read without harm, and a key that is written reads back as
// written while another key keeps the value it had. The input is the file text, then the
// written section, key and value, then a second section and key, parted by NUL bytes.
#include <stdlib.h>

#include <fstream>
#include <string>

#include "platform/ini/ini_file.h"
#include "platform/streams/name_match.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

constexpr std::size_t kNoLimit = 1 << 20;

const std::string& IniPath() {
    static const std::string path = [] {
        char folder[] = "/tmp/velorin-fuzz-ini-XXXXXX";
        FUZZ_CHECK(mkdtemp(folder) != nullptr);
        return std::string(folder) + "/velorin.ini";
    }();
    return path;
}

std::string Read(const std::string& section, const std::string& key) {
    return GetPrivateProfileString(section, key, "\x01none", kNoLimit, IniPath());
}

std::string Trimmed(const std::string& s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    std::size_t begin = 0, end = s.size();
    while (begin < end && blank(s[begin])) ++begin;
    while (end > begin && blank(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts = SplitFuzzInput(data, size, 6);
    parts.resize(6);
    const std::string& text = parts[0];
    const std::string& section = parts[1];
    const std::string& key = parts[2];
    const std::string& value = parts[3];
    const std::string& otherSection = parts[4];
    const std::string& otherKey = parts[5];

    std::ofstream(IniPath(), std::ios::binary | std::ios::trunc) << text;
    const TIniFile ini(IniPath());
    ini.ReadInteger(section, key, 7);
    ini.ReadBool(section, key, true);
    ini.ReadString(section, key, "default");

    const std::string otherBefore = Read(otherSection, otherKey);
    if (!WritePrivateProfileString(section, key, value, IniPath())) return 0;
    FUZZ_CHECK(Read(section, key) == value);
    const bool sameEntry = EqualIgnoringCase(Trimmed(section), Trimmed(otherSection)) &&
                           EqualIgnoringCase(Trimmed(key), Trimmed(otherKey));
    if (!sameEntry) FUZZ_CHECK(Read(otherSection, otherKey) == otherBefore);

    // Writing the same again changes nothing.
    std::ifstream first(IniPath(), std::ios::binary);
    const std::string once{std::istreambuf_iterator<char>(first), {}};
    FUZZ_CHECK(WritePrivateProfileString(section, key, value, IniPath()));
    std::ifstream second(IniPath(), std::ios::binary);
    FUZZ_CHECK(std::string(std::istreambuf_iterator<char>(second), {}) == once);
    return 0;
}
