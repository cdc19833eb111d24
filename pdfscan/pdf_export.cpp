#include "pdfscan/pdf_export.h"

#include <exception>
#include <future>
#include <memory>
#include <system_error>

#include "pdf/pdf_document.h"
#include "pdfscan/page_messages.h"
#include "platform/gdi/bitmap.h"
#include "platform/streams/error_text.h"
#include "platform/streams/files.h"

namespace {

constexpr uint8_t kPageFormatA4 = 0;

// The page of a cache file; null when the file is missing or cannot be read as a bitmap.
std::unique_ptr<TBitmap> LoadCachedPage(const std::string& path) {
    if (!FileExists(path)) return nullptr;
    auto page = std::make_unique<TBitmap>();
    try {
        page->LoadFromFile(path);
    } catch (const std::exception&) {
        return nullptr;
    }
    return page;
}

// Reads a cache file on a helper thread; where no thread can be had, on the caller's thread
// when the page is asked for, so a busy system slows the save down instead of failing it.
std::future<std::unique_ptr<TBitmap>> StartLoading(const std::string& path) {
    try {
        return std::async(std::launch::async, LoadCachedPage, path);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, LoadCachedPage, path);
    }
}

}  // namespace

std::string PdfSaveFailureReason(int error, const std::string& detail) {
    if (error != 0) return SystemErrorText(error);
    return detail.empty() ? "ошибка при записи документа"
                          : "ошибка при записи документа (" + detail + ")";
}

PdfExportResult WritePagesAsPdf(const std::vector<std::string>& cachePaths,
                                const std::string& target, const std::function<int()>& jpegQuality,
                                const SaveWithoutPages& withoutPages, const PdfExportStyle& style) {
    PdfExportResult result;
    TPdfDocument document;
    document.Info()->SetAuthor("Velorin.exe");
    // Set again after the document's own stamp, so /CreationDate follows /Author.
    document.Info()->SetCreationDate(LocalNow());
    document.SetPageFormat(kPageFormatA4);

    // The next page is read from its file while the document encodes the current one: the
    // reading is a tenth of a page's time, and nothing else is shared between the two.
    std::future<std::unique_ptr<TBitmap>> next;
    if (!cachePaths.empty()) next = StartLoading(cachePaths[0]);
    for (std::size_t i = 0; i < cachePaths.size(); ++i) {
        std::unique_ptr<TBitmap> page = next.get();
        // A page read ahead that did not load is tried once more at its own turn, so it is
        // skipped only when a read at that moment fails too (a read ahead ran out of memory
        // beside the page being encoded, say).
        if (!page) page = LoadCachedPage(cachePaths[i]);
        if (i + 1 < cachePaths.size()) next = StartLoading(cachePaths[i + 1]);
        if (!page) {
            result.unreadablePages.push_back(int(i) + 1);
            continue;
        }
        document.AddPage();
        document.JpegQuality = jpegQuality();
        TPdfPage* pdfPage = document.Canvas()->GetPage();
        if (i < style.pagePoints.size() && style.pagePoints[i].first > 0 &&
            style.pagePoints[i].second > 0) {
            pdfPage->SetPageWidth(style.pagePoints[i].first);
            pdfPage->SetPageHeight(style.pagePoints[i].second);
        }
        const int width = pdfPage->PageWidth();
        const int height = pdfPage->PageHeight();
        const std::string name =
            style.compact ? document.AddCompactBitmapImage(*page) : document.AddBitmapImage(*page);
        document.Canvas()->DrawXObject(0, 0, static_cast<float>(width), static_cast<float>(height),
                                       name);
        ++result.pagesWritten;
    }

    // A document without pages cannot be saved; rather than leave an empty file under the
    // chosen name (over a file the operator may have had there), nothing is written.
    if (result.pagesWritten == 0) {
        result.error = "ни одна страница не найдена в кэше";
        return result;
    }
    // The file is not touched before the operator agreed to leave the unreadable pages out.
    if (!result.unreadablePages.empty()) {
        if (!withoutPages) {
            result.error = UnreadablePagesReason(result.unreadablePages);
            return result;
        }
        if (!withoutPages(result.unreadablePages)) {
            result.declined = true;
            return result;
        }
    }
    result.saved = document.SaveToFile(target);
    if (!result.saved)
        result.error = PdfSaveFailureReason(document.LastSaveErrno(), document.LastSaveError());
    return result;
}

std::string PdfSaveFailureMessage(const PdfExportResult& result) {
    return "Не удалось сохранить файл PDF: " + result.error + ".";
}
