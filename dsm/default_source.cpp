#include "dsm/default_source.h"

#include <cerrno>

#include "dsm/config_paths.h"
#include "dsm/data_source.h"
#include "platform/ini/ini_file.h"
#include "platform/streams/error_text.h"

namespace {
constexpr const char* kSection = "DefaultSource";
}

std::string TwainIniPath() {
    return VelorinConfigDirectory() + "/twain.ini";
}

std::optional<TW_IDENTITY> ReadDefaultSource() {
    const TIniFile ini(TwainIniPath());
    const std::string name = ini.ReadString(kSection, "ProductName", "");
    // The product name decides whether a source is stored at all; the family and manufacturer may
    // be empty.
    if (name.empty()) return std::nullopt;
    TW_IDENTITY identity{};
    CopyTwainString(identity.ProductName, name);
    CopyTwainString(identity.ProductFamily, ini.ReadString(kSection, "ProductFamily", ""));
    CopyTwainString(identity.Manufacturer, ini.ReadString(kSection, "Manufacturer", ""));
    return identity;
}

std::string ReadDefaultSourceTitle() {
    return TIniFile(TwainIniPath()).ReadString(kSection, "Title", "");
}

bool WriteDefaultSource(const TW_IDENTITY& identity, const std::string& title,
                        std::string& problem) {
    if (!MakeConfigDirectory()) {
        // The folder is missing and cannot be made, or something else stands at its name.
        problem = FileErrorText(TFileAction::Write, TwainIniPath(), ENOTDIR);
        return false;
    }
    try {
        TIniFile ini(TwainIniPath());
        ini.WriteString(kSection, "Manufacturer", TwainString(identity.Manufacturer));
        ini.WriteString(kSection, "ProductFamily", TwainString(identity.ProductFamily));
        ini.WriteString(kSection, "ProductName", TwainString(identity.ProductName));
        ini.WriteString(kSection, "Title", title);
        return true;
    } catch (const EIniFileException& error) {
        problem = error.what();
        return false;
    }
}
