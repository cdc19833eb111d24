/*
 * Reads, checks and saves the virtual scanner's settings. ApplyVirtualScannerSetting checks and
 * stores a single key, and both the ini file and the environment text pass through it. Loading
 * starts from the defaults, applies the file and then the environment, so a valid environment
 * value wins. Problems are collected along the way and reported together at the end. Saving writes
 * back pages, resolution and mode alone, and parses the environment again to tell its values from
 * the operator's.
 */
#include "dsm/virtual_scanner_settings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "dsm/config_paths.h"
#include "dsm/image_pages.h"
#include "platform/codepage/shown_text.h"
#include "platform/ini/ini_file.h"

namespace {

constexpr const char* kSection = "VirtualScanner";
constexpr const char* kEnvironmentName = "VELORIN_VIRTUAL_SCANNER";

// The result is a view into the caller's text, so that text must outlive it.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Changes ASCII letters only, whatever the locale; the bytes of UTF-8 letters outside ASCII stay
// as they are.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return lower;
}

bool ParseInt(std::string_view text, int low, int high, int& out) {
    text = Trim(text);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: " 12 " gives 12 after trimming, while "12px" stops at
    // the "p" and "+5" is not accepted by from_chars. A number too large for int comes back as an
    // error. On failure out keeps its value.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
    if (value < low || value > high) return false;
    out = value;
    return true;
}

bool ParsePageList(std::string_view text, std::set<int>& out) {
    // Collected apart and moved to out at the end, so a bad list leaves the earlier one untouched.
    // "2, 5,5" gives {2, 5}; an empty text is valid and clears the list.
    std::set<int> pages;
    text = Trim(text);
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        int page = 0;
        if (!ParseInt(text.substr(0, comma), kMinPages, kMaxPages, page)) return false;
        pages.insert(page);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
        // Without this check "2," would pass, since the loop would simply end on the empty rest.
        if (Trim(text).empty()) return false;
    }
    out = std::move(pages);
    return true;
}

// Millimetres at the resolution (A4 is 210 x 297 mm).
int PaperPixels(double millimetres, int dpi) {
    // At 150 dpi a width of 210 mm gives 210 / 25.4 * 150 = 1240.16, so 1240 pixels. The lower
    // bound keeps a tiny paper size from rounding to zero pixels.
    return std::max(1, int(std::lround(millimetres / 25.4 * dpi)));
}

void Report(const std::vector<std::string>& problems) {
    // The library may be loaded again for every scan: each complaint is written once. The
    // values come from a file and the environment: their control characters are shown escaped.
    static std::mutex mutex;
    static std::set<std::string> reported;
    // The set is shared by every call in the process's copy of this code, so looking up and
    // inserting must not overlap between threads.
    std::lock_guard lock(mutex);
    for (const std::string& problem : problems)
        if (reported.insert(problem).second)
            std::fprintf(stderr, "%s\n", EscapeControlCharacters(problem).c_str());
}

}  // namespace

// A width in pixels wins over the paper size, which wins over A4. Only the last two depend on the
// resolution: A4 at 300 dpi is 2480 pixels wide.
int TVirtualScannerSettings::PageWidth() const {
    if (width > 0) return width;
    return PaperPixels(paperWidthMm > 0 ? paperWidthMm : 210, dpi);
}

// Decided apart from the width, so setting only one side in pixels leaves the other to follow the
// paper and the resolution.
int TVirtualScannerSettings::PageHeight() const {
    if (height > 0) return height;
    return PaperPixels(paperHeightMm > 0 ? paperHeightMm : 297, dpi);
}

// Saving writes these words to the file and loading reads them back, so they must stay among those
// the "mode" branch of ApplyVirtualScannerSetting accepts.
const char* ModeName(TScanMode mode) {
    switch (mode) {
        case TScanMode::Gray:
            return "gray";
        case TScanMode::BlackWhite:
            return "bw";
        case TScanMode::Rgb:
            break;
    }
    return "rgb";
}

TSettingResult ApplyVirtualScannerSetting(std::string_view key, std::string_view value,
                                          TVirtualScannerSettings& settings) {
    // Keys match in any letter case, so "Pages" from the file and "pages" from the environment
    // reach the same branch.
    const std::string name = Lower(Trim(key));
    bool ok = true;
    if (name == "pages") {
        ok = ParseInt(value, kMinPages, kMaxPages, settings.pages);
    } else if (name == "width") {
        ok = ParseInt(value, 1, kMaxPageSide, settings.width);
    } else if (name == "height") {
        ok = ParseInt(value, 1, kMaxPageSide, settings.height);
    } else if (name == "dpi") {
        ok = ParseInt(value, kMinDpi, kMaxDpi, settings.dpi);
        // Records that a resolution was given at all, which the number cannot show when it equals
        // the default.
        if (ok) settings.dpiSet = true;
    } else if (name == "images") {
        std::vector<std::string> images = ImagePageFiles(Trim(value));
        ok = !images.empty() && int(images.size()) <= kMaxPages;
        // The list and the page count change together, one page for each file. A "pages" entry
        // applied later replaces the count but not the list, so the order of entries matters.
        if (ok) {
            settings.pages = int(images.size());
            settings.images = std::move(images);
        }
    } else if (name == "mode") {
        const std::string mode = Lower(Trim(value));
        if (mode == "rgb") {
            settings.mode = TScanMode::Rgb;
        } else if (mode == "gray") {
            settings.mode = TScanMode::Gray;
        } else if (mode == "bw") {
            settings.mode = TScanMode::BlackWhite;
        } else {
            ok = false;
        }
    } else if (name == "same") {
        int same = 0;
        // Read as a number from 0 to 1, so words such as "true" are bad values and leave the flag
        // as it was.
        ok = ParseInt(value, 0, 1, same);
        if (ok) settings.same = same == 1;
    } else if (name == "duplex") {
        int duplex = 0;
        ok = ParseInt(value, 0, 1, duplex);
        if (ok) settings.duplex = duplex == 1;
    } else if (name == "cancel") {
        ok = ParsePageList(value, settings.cancel);
    } else if (name == "fail") {
        ok = ParsePageList(value, settings.fail);
    } else if (name == "damaged") {
        ok = ParsePageList(value, settings.damaged);
    } else if (name == "delay") {
        ok = ParseInt(value, 0, kMaxDelayMs, settings.delayMs);
    } else if (name == "fedlog") {
        settings.fedLog = std::string(Trim(value));
        ok = !settings.fedLog.empty();
    } else {
        return TSettingResult::UnknownKey;
    }
    return ok ? TSettingResult::Set : TSettingResult::BadValue;
}

namespace {

// Calls visit(key, value) for each key=value entry of the text and reports every entry that is
// not one.
template <typename Visit>
std::vector<std::string> ForEachEntry(std::string_view text, Visit visit) {
    std::vector<std::string> problems;
    while (!text.empty()) {
        // Entries end at a semicolon, so a value cannot contain one. "pages=3; dpi ;mode=gray"
        // visits pages, reports "dpi" and goes on to mode.
        const std::size_t semicolon = text.find(';');
        const std::string_view entry = Trim(text.substr(0, semicolon));
        text =
            semicolon == std::string_view::npos ? std::string_view{} : text.substr(semicolon + 1);
        // Doubled or trailing semicolons are not errors.
        if (entry.empty()) continue;
        const std::size_t equals = entry.find('=');
        if (equals == std::string_view::npos) {
            problems.push_back("\"" + std::string(entry) + "\" is not key=value");
            continue;
        }
        // Only the first equals sign splits the entry, so a value may contain more of them. The
        // key arrives trimmed, the value as written.
        visit(Trim(entry.substr(0, equals)), entry.substr(equals + 1), problems);
    }
    return problems;
}

// The values the environment sets, with the keys it sets validly (lower case).
struct TEnvironmentSettings {
    // Starts from the defaults, so a value here comes from the environment only if its key is in
    // the set below.
    TVirtualScannerSettings values;
    std::set<std::string> keys;
};

TEnvironmentSettings EnvironmentSettings() {
    TEnvironmentSettings environment;
    // The problem list is dropped here, since loading already reports the same text's faults.
    if (const char* text = std::getenv(kEnvironmentName))
        ForEachEntry(text, [&](std::string_view key, std::string_view value,
                               std::vector<std::string>&) {
            if (ApplyVirtualScannerSetting(key, value, environment.values) == TSettingResult::Set)
                environment.keys.insert(Lower(key));
        });
    return environment;
}

}  // namespace

std::vector<std::string> ApplyVirtualScannerSettingsText(std::string_view text,
                                                         TVirtualScannerSettings& settings) {
    // A bad entry does not stop the rest: valid ones are applied in text order, and a repeated key
    // ends with its last valid value.
    return ForEachEntry(text, [&](std::string_view key, std::string_view value,
                                  std::vector<std::string>& problems) {
        switch (ApplyVirtualScannerSetting(key, value, settings)) {
            case TSettingResult::UnknownKey:
                problems.push_back("unknown key \"" + std::string(key) + "\"");
                break;
            case TSettingResult::BadValue:
                problems.push_back("bad value \"" + std::string(Trim(value)) + "\" for " +
                                   std::string(key));
                break;
            case TSettingResult::Set:
                break;
        }
    });
}

std::string VirtualScannerIniPath() {
    return VelorinConfigDirectory() + "/virtual-scanner.ini";
}

TVirtualScannerSettings LoadVirtualScannerSettings() {
    TVirtualScannerSettings settings;
    std::vector<std::string> problems;
    const TIniFile ini(VirtualScannerIniPath());
    if (const auto size = OversizedProfileFile(ini.FileName()))
        problems.push_back(ini.FileName() + ": " + std::to_string(*size) +
                           " bytes, too large for a settings file (at most " +
                           std::to_string(MaxProfileFileBytes) + "), ignored");
    // Keys missing from this list, such as Images, Duplex and Damaged, are taken from the
    // environment alone.
    for (const char* key :
         {"Pages", "Width", "Height", "Dpi", "Mode", "Same", "Cancel", "Fail", "Delay"}) {
        const std::string value = ini.ReadString(kSection, key, "");
        // A missing key and an empty one look alike here; both keep the default.
        if (value.empty()) continue;
        if (ApplyVirtualScannerSetting(key, value, settings) != TSettingResult::Set)
            problems.push_back(ini.FileName() + ": bad value \"" + value + "\" for " + key +
                               ", ignored");
    }
    // Has to follow the file, or the file's values would replace those given for this run.
    if (const char* text = std::getenv(kEnvironmentName))
        for (const std::string& problem : ApplyVirtualScannerSettingsText(text, settings))
            problems.push_back(std::string(kEnvironmentName) + ": " + problem + ", ignored");
    Report(problems);
    return settings;
}

bool SaveVirtualScannerSettings(const TVirtualScannerSettings& settings) {
    if (!MakeConfigDirectory()) return false;
    try {
        // A value the environment gave for one scripted run and the operator left as it was
        // is not the operator's choice: the file keeps what it had.
        const TEnvironmentSettings environment = EnvironmentSettings();
        // Both tests are needed. With dpi=300 in the environment and 150 in the file, an unchanged
        // 300 is not written and the file keeps 150, while a choice of 200 is. Without the key
        // test, choosing a value equal to the default would never be saved, because unset keys
        // hold defaults in environment.values.
        auto fromEnvironment = [&](const char* key, bool same) {
            return same && environment.keys.count(key) > 0;
        };
        TIniFile ini(VirtualScannerIniPath());
        if (!fromEnvironment("pages", settings.pages == environment.values.pages))
            ini.WriteInteger(kSection, "Pages", settings.pages);
        if (!fromEnvironment("dpi", settings.dpi == environment.values.dpi))
            ini.WriteInteger(kSection, "Dpi", settings.dpi);
        if (!fromEnvironment("mode", settings.mode == environment.values.mode))
            ini.WriteString(kSection, "Mode", ModeName(settings.mode));
        return true;
    } catch (const EIniFileException&) {
        return false;
    }
}
