#pragma once
// Writing listed pages into one PDF: the assembly shared by the PDF window's "Сохранить" and
// the command-line tool, so both make the same file from the same cache files.
//
// One A4 page (595 x 842 points) per page that loads, in the given order, the page's image
// stretched over the whole page and stored as JPEG; /Author "Velorin.exe". Pages with identical
// pixels share one image. The JPEG imaging layer must have been started (GdiplusStartupLayer).
#include <functional>
#include <string>
#include <vector>

struct PdfExportResult {
    bool saved = false;  // the file was written completely
    // Why it was not, in Russian, as the operator reads it after "Не удалось сохранить файл
    // PDF: " (for example "нет места на диске"); empty when saved.
    std::string error;
    int pagesWritten = 0;  // pages put into the document (missing or unreadable files skipped)
};

// cachePaths: the pages' BMP files in page order; a missing or unreadable file is skipped.
// target: the PDF file to write (replaced when it exists).
// jpegQuality: read again for every page as it is drawn (5 to 100 from the caller).
// When no page loads, nothing is written and the result says so. An exception of the document
// while a page is built (EPdfInvalidValue, EPdfInvalidOperation) passes to the caller.
PdfExportResult WritePagesAsPdf(const std::vector<std::string>& cachePaths,
                                const std::string& target, const std::function<int()>& jpegQuality);

// The operator's message for a failed save: "Не удалось сохранить файл PDF: <error>."
std::string PdfSaveFailureMessage(const PdfExportResult& result);

// The reason for a failed save from the system's error number (0: none) and the writer's
// own message.
std::string PdfSaveFailureReason(int error, const std::string& detail);
