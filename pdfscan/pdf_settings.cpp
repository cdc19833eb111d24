#include "pdfscan/pdf_settings.h"

#include "platform/ini/ini_file.h"
#include "platform/streams/program_files.h"

namespace {
const char kSection[] = "PdfScan";
const char kRecognizeTextKey[] = "RecognizeText";
const char kLastFolderKey[] = "LastFolder";

struct TPlaceKey {
    const char* key;
    int TPdfWindowPlace::*field;
};
const TPlaceKey kPlaceKeys[] = {
    {"WindowLeft", &TPdfWindowPlace::left},
    {"WindowTop", &TPdfWindowPlace::top},
    {"WindowWidth", &TPdfWindowPlace::width},
    {"WindowHeight", &TPdfWindowPlace::height},
};
}  // namespace

bool RecognizeTextSetting() {
    return TIniFile(ProgramSettingsFile()).ReadBool(kSection, kRecognizeTextKey, false);
}

void SetRecognizeTextSetting(bool recognize) {
    TIniFile(ProgramSettingsFile()).WriteBool(kSection, kRecognizeTextKey, recognize);
}

std::string LastPdfFolderSetting() {
    return TIniFile(ProgramSettingsFile()).ReadString(kSection, kLastFolderKey, "");
}

void SetLastPdfFolderSetting(const std::string& folder) {
    TIniFile(ProgramSettingsFile()).WriteString(kSection, kLastFolderKey, folder);
}

std::optional<TPdfWindowPlace> PdfWindowPlaceSetting() {
    const TIniFile ini(ProgramSettingsFile());
    TPdfWindowPlace place;
    for (const TPlaceKey& key : kPlaceKeys)
        place.*key.field = ini.ReadInteger(kSection, key.key, 0);
    if (place.width <= 0 || place.height <= 0) return std::nullopt;
    return place;
}

void SetPdfWindowPlaceSetting(const TPdfWindowPlace& place) {
    TIniFile ini(ProgramSettingsFile());
    for (const TPlaceKey& key : kPlaceKeys) ini.WriteInteger(kSection, key.key, place.*key.field);
}
