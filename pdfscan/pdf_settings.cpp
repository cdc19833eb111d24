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
