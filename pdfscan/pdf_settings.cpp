#include "pdfscan/pdf_settings.h"

#include "platform/ini/ini_file.h"
#include "platform/streams/program_files.h"

namespace {
const char kSection[] = "PdfScan";
const char kRecognizeTextKey[] = "RecognizeText";
const char kLastFolderKey[] = "LastFolder";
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
