/*
 * Keeps one device's scan settings as four text keys in its own section of an ini file. The
 * section name is built from the device name, and loading and saving both go through the same
 * function, so they meet in the same place. Words and numbers the code does not know turn into
 * defaults on loading, so a hand-edited file still gives usable settings.
 */
#include "dsm/sane/sane_settings.h"

#include <QtGlobal>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/ini/ini_file.h"
#include "platform/system/program_folders.h"

namespace {

// Rgb leaves the switch and shares the final return, so a value outside the enumeration is also
// stored as "color", the word LoadSaneSettings assumes for a missing key.
const char* pixelTypeKey(TSanePixelType type) {
    switch (type) {
        case TSanePixelType::BlackWhite:
            return "bw";
        case TSanePixelType::Gray:
            return "gray";
        case TSanePixelType::Rgb:
            break;
    }
    return "color";
}

}  // namespace

const std::vector<TPaperSize>& PaperSizes() {
    static const std::vector<TPaperSize> sizes = {
        {"A4", QT_TRANSLATE_NOOP("SaneSource", "A4 (210 × 297 мм)"), 210.0, 297.0},
        {"A5", QT_TRANSLATE_NOOP("SaneSource", "A5 (148 × 210 мм)"), 148.0, 210.0},
        {"Letter", QT_TRANSLATE_NOOP("SaneSource", "Letter (216 × 279 мм)"), 215.9, 279.4},
        {"Legal", QT_TRANSLATE_NOOP("SaneSource", "Legal (216 × 356 мм)"), 215.9, 355.6},
        {"Max", QT_TRANSLATE_NOOP("SaneSource", "Вся область сканирования"), 0.0, 0.0},
    };
    return sizes;
}

// The fallback is the first entry of the table, so A4 must stay at its head.
const TPaperSize& PaperSizeByKey(const std::string& key) {
    for (const TPaperSize& size : PaperSizes())
        if (key == size.key) return size;
    return PaperSizes().front();
}

std::string SaneSettingsFile() {
    return VelorinConfigDirectory() + "/twain.ini";
}

std::string SaneSettingsSection(const std::string& deviceName) {
    // A section name ends at "]" and at the end of the line: neither may come from the device.
    std::string section = "SANE " + deviceName;
    // "SANE a]b" becomes "SANE a_b"; names that differ only in these characters share one section.
    for (char& c : section)
        if (c == ']' || c == '\n' || c == '\r') c = '_';
    return section;
}

TSaneScanSettings LoadSaneSettings(const std::string& fileName, const std::string& deviceName) {
    const TIniFile ini(fileName);
    const std::string section = SaneSettingsSection(deviceName);
    TSaneScanSettings settings;
    settings.source = ini.ReadString(section, "Source", "");
    const std::string mode = ini.ReadString(section, "Mode", "color");
    if (mode == "gray")
        settings.pixelType = TSanePixelType::Gray;
    else if (mode == "bw")
        settings.pixelType = TSanePixelType::BlackWhite;
    const int32_t dpi = ini.ReadInteger(section, "Resolution", settings.resolution);
    // 0, -5 or 19201 leave the default of 300 in place; 19200 is still taken.
    if (dpi > 0 && dpi <= 19200) settings.resolution = dpi;
    settings.paper = PaperSizeByKey(ini.ReadString(section, "Size", "A4")).key;
    return settings;
}

bool SaveSaneSettings(const std::string& fileName, const std::string& deviceName,
                      const TSaneScanSettings& settings) {
    // A folder that cannot be made is not reported here; only an EIniFileException from the writes
    // below gives false.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(fileName).parent_path(), ignored);
    TIniFile ini(fileName);
    const std::string section = SaneSettingsSection(deviceName);
    try {
        ini.WriteString(section, "Source", settings.source);
        ini.WriteString(section, "Mode", pixelTypeKey(settings.pixelType));
        ini.WriteInteger(section, "Resolution", settings.resolution);
        ini.WriteString(section, "Size", PaperSizeByKey(settings.paper).key);
    } catch (const EIniFileException&) {
        return false;
    }
    return true;
}
