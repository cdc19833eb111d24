/*
 * Chooses the folder and file name the save dialog starts with, and stores the folder after a save
 * in the setting that PdfSaveFolder reads back.
 */
#include "pdfscan/save_name.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>

#include "pdfscan/pdf_settings.h"
#include "platform/streams/files.h"

std::string SuggestedPdfName(const std::string& folder, int year, int month, int day) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
    // The word is the interface's: an English operator finds "Scan 2027-01-04.pdf".
    const std::string stem =
        QCoreApplication::translate("TPdfFrm", "Скан %1").arg(QLatin1String(date)).toStdString();
    // The delimiter is added only to a folder that is given; with none, the names are tested as
    // relative paths.
    const std::string base = folder.empty() ? folder : IncludeTrailingPathDelimiter(folder);
    std::string name = stem + ".pdf";
    // The plain name counts as the first, so with it and "(2)" taken the loop stops at "(3)".
    for (int number = 2; FileExists(base + name); ++number)
        name = stem + " (" + std::to_string(number) + ").pdf";
    return name;
}

std::string PdfSaveFolder(const std::string& fallback) {
    const std::string last = LastPdfFolderSetting();
    return !last.empty() && DirectoryExists(last) ? last : fallback;
}

void NoteSavedPdf(const std::string& path) {
    try {
        SetLastPdfFolderSetting(ExtractFilePath(path));
    } catch (const std::exception&) {
        // The PDF is saved; the next dialog only opens elsewhere.
    }
}
