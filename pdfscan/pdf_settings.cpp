/*
 * Reads and writes the PDF window's choices as keys of one section of the program's settings file.
 * Nothing is cached here: each call opens its own TIniFile on ProgramSettingsFile(). The switches
 * share one pair of helpers, while the window's place goes through a table that pairs each key
 * with its field.
 */
#include "pdfscan/pdf_settings.h"

#include "platform/ini/ini_file.h"
#include "platform/streams/program_files.h"

namespace {

const char kSection[] = "PdfScan";

bool readSwitch(const char* key) {
    return TIniFile(ProgramSettingsFile()).ReadBool(kSection, key, false);
}

void writeSwitch(const char* key, bool on) {
    TIniFile(ProgramSettingsFile()).WriteBool(kSection, key, on);
}

const char kLastFolderKey[] = "LastFolder";

struct TPlaceKey {
    const char* key;
    int TPdfWindowPlace::*field;
};
// Getter and setter both walk this table, so a new field needs one row here and the two cannot
// disagree.
const TPlaceKey kPlaceKeys[] = {
    {"WindowLeft", &TPdfWindowPlace::left},
    {"WindowTop", &TPdfWindowPlace::top},
    {"WindowWidth", &TPdfWindowPlace::width},
    {"WindowHeight", &TPdfWindowPlace::height},
};
}  // namespace

bool RecognizeTextSetting() {
    return readSwitch("RecognizeText");
}

void SetRecognizeTextSetting(bool recognize) {
    writeSwitch("RecognizeText", recognize);
}

bool DeskewSetting() {
    return readSwitch("Deskew");
}

void SetDeskewSetting(bool deskew) {
    writeSwitch("Deskew", deskew);
}

bool SkipBlankSetting() {
    return readSwitch("SkipBlank");
}

void SetSkipBlankSetting(bool skip) {
    writeSwitch("SkipBlank", skip);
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
    // A missing key reads as 0, so a width of 800 without a stored height gives nothing. Left and
    // top are not tested: 0 is a usable position.
    if (place.width <= 0 || place.height <= 0) return std::nullopt;
    return place;
}

void SetPdfWindowPlaceSetting(const TPdfWindowPlace& place) {
    TIniFile ini(ProgramSettingsFile());
    for (const TPlaceKey& key : kPlaceKeys) ini.WriteInteger(kSection, key.key, place.*key.field);
}
