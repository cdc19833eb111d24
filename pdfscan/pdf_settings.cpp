#include "pdfscan/pdf_settings.h"

#include "platform/ini/ini_file.h"
#include "platform/streams/program_files.h"

namespace {
const char kSection[] = "PdfScan";
const char kRecognizeTextKey[] = "RecognizeText";
}  // namespace

bool RecognizeTextSetting() {
    return TIniFile(ProgramSettingsFile()).ReadBool(kSection, kRecognizeTextKey, false);
}

void SetRecognizeTextSetting(bool recognize) {
    TIniFile(ProgramSettingsFile()).WriteBool(kSection, kRecognizeTextKey, recognize);
}
