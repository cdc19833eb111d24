#include "pdfscan/save_name.h"

#include <QCoreApplication>
#include <cstdio>

#include "platform/streams/files.h"

namespace {

std::string& lastFolder() {
    static std::string folder;
    return folder;
}

}  // namespace

std::string SuggestedPdfName(const std::string& folder, int year, int month, int day) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
    // The word is the interface's: an English operator finds "Scan 2027-01-04.pdf".
    const std::string stem =
        QCoreApplication::translate("TPdfFrm", "Скан %1").arg(QLatin1String(date)).toStdString();
    const std::string base = folder.empty() ? folder : IncludeTrailingPathDelimiter(folder);
    std::string name = stem + ".pdf";
    for (int number = 2; FileExists(base + name); ++number)
        name = stem + " (" + std::to_string(number) + ").pdf";
    return name;
}

const std::string& LastSavedPdfFolder() {
    return lastFolder();
}

void NoteSavedPdf(const std::string& path) {
    lastFolder() = ExtractFilePath(path);
}
