#pragma once
// Writing listed pages into one PDF: the assembly shared by the PDF window's "Сохранить" and
// the command-line tool, so both make the same file from the same cache files.
//
// One A4 page (595 x 842 points) per page that loads, in the given order, the page's image
// stretched over the whole page and stored as JPEG; /Author "Velorin.exe". Pages with identical
// pixels share one image. The JPEG imaging layer must have been started (GdiplusStartupLayer).
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct PdfExportResult {
    bool saved = false;  // the file was written completely
    // Why it was not, in Russian, as the operator reads it after "Не удалось сохранить файл
    // PDF: " (for example "нет места на диске"); empty when saved.
    std::string error;
    int pagesWritten = 0;  // pages put into the document
    // List numbers (from 1) of the pages whose cache file could not be read.
    std::vector<int> unreadablePages;
    bool declined = false;  // the caller chose not to save without the unreadable pages
};

// Asked with the unreadable pages' list numbers before anything is written: true saves the
// PDF without them.
using SaveWithoutPages = std::function<bool(const std::vector<int>& pageNumbers)>;

// How the command-line tool may ask for its pages; the window's save takes the defaults.
struct PdfExportStyle {
    // Grey and black-and-white pages in their compact image forms (AddCompactBitmapImage).
    bool compact = false;
    // The page sizes in points, one per cache path; a missing entry or a 0 side is A4.
    std::vector<std::pair<int, int>> pagePoints;
};

// cachePaths: the pages' BMP files in page order.
// target: the PDF file to write (replaced when it exists).
// jpegQuality: read again for every page as it is drawn (5 to 100 from the caller).
// withoutPages: asked when some files are missing or cannot be read; without it such a save
// fails and says which pages. No page is ever left out unasked.
// When no page loads, nothing is written and the result says so. An exception of the document
// while a page is built (EPdfInvalidValue, EPdfInvalidOperation) passes to the caller.
PdfExportResult WritePagesAsPdf(const std::vector<std::string>& cachePaths,
                                const std::string& target, const std::function<int()>& jpegQuality,
                                const SaveWithoutPages& withoutPages = {},
                                const PdfExportStyle& style = {});

// The operator's message for a failed save: "Не удалось сохранить файл PDF: <error>."
std::string PdfSaveFailureMessage(const PdfExportResult& result);

// The reason for a failed save from the system's error number (0: none) and the writer's
// own message.
std::string PdfSaveFailureReason(int error, const std::string& detail);
