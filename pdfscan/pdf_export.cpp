#include "pdfscan/pdf_export.h"

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

#include "ocr/page_recognizer.h"
#include "pdf/pdf_document.h"
#include "pdf/pdf_errors.h"
#include "pdf/pdf_page_pipeline.h"
#include "pdfscan/page_messages.h"
#include "pdfscan/page_texts.h"
#include "platform/gdi/bitmap.h"
#include "platform/streams/error_text.h"
#include "platform/streams/files.h"
#include "platform/streams/streams.h"
#include "platform/threads/work_pool.h"

namespace {

struct PdfExport {
    Q_DECLARE_TR_FUNCTIONS(PdfExport)
};

constexpr uint8_t kPageFormatA4 = 0;
// A4 in points, as the document's page format gives it.
constexpr int kA4Width = 595;
constexpr int kA4Height = 842;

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

// What reading the page will hold: about the size of its file; 0 when it has none.
std::size_t cacheFileSize(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : std::size_t(size);
}

}  // namespace

std::string PdfSaveFailureReason(int error, const std::string& detail) {
    if (error != 0) return SystemErrorText(error);
    return detail.empty() ? PdfExport::tr("ошибка при записи документа").toStdString()
                          : PdfExport::tr("ошибка при записи документа (%1)")
                                .arg(QString::fromStdString(detail))
                                .toStdString();
}

PdfExportResult FailedPdfSave(const std::exception_ptr& error) {
    PdfExportResult result;
    try {
        std::rethrow_exception(error);
    } catch (const EStreamError& failure) {
        result.error = PdfSaveFailureReason(failure.SystemError(), failure.what());
    } catch (const std::bad_alloc&) {
        result.error = SystemErrorText(ENOMEM);
    } catch (const std::exception& failure) {
        result.error = PdfSaveFailureReason(0, failure.what());
    } catch (...) {
        result.error = PdfSaveFailureReason(0, std::string());
    }
    return result;
}

TPdfPageWriter::TPdfPageWriter(TWorkPool& pool) : document_(std::make_unique<TPdfDocument>()) {
    document_->Info()->SetAuthor("Velorin.exe");
    // Set again after the document's own stamp, so /CreationDate follows /Author.
    document_->Info()->SetCreationDate(LocalNow());
    document_->SetPageFormat(kPageFormatA4);
    pipeline_ = std::make_unique<TPdfPagePipeline>(*document_, pool);
}

TPdfPageWriter::~TPdfPageWriter() = default;

void TPdfPageWriter::Add(int jpegQuality, TPdfPagePipeline::PageJob job, std::size_t rawBytes) {
    document_->JpegQuality = jpegQuality;
    pipeline_->Add(std::move(job), rawBytes);
}

void TPdfPageWriter::SaveAsPagesCome(const std::string& target, int pages,
                                     TPdfPagePipeline::PlacedPage alsoPlaced) {
    SaveAsPagesCome(
        target, [pages] { return pages; }, std::move(alsoPlaced));
}

void TPdfPageWriter::SaveAsPagesCome(const std::string& target, std::function<int()> pagesComing,
                                     TPdfPagePipeline::PlacedPage alsoPlaced) {
    pipeline_->SetPlacedPage(
        [this, target, pagesComing = std::move(pagesComing), alsoPlaced = std::move(alsoPlaced)](
            int index, const TEncodedJpegPage& page) {
            if (!savingAsPagesCome_) {
                if (const int pages = pagesComing(); pages > 0) {
                    savingAsPagesCome_ = true;
                    // The images go to the file a page after they are placed: none waits for it in
                    // memory or in an unnamed file. Without the file they wait as before.
                    if (document_->FileWriter().BeginAsPagesCome(target, pages))
                        pipeline_->SetMemoryBudget(~std::size_t(0));
                }
            } else if (!document_->FileWriter().PageCame()) {
                pipeline_->SetMemoryBudget(TPdfPagePipeline::DefaultMemoryBudget);
            }
            if (alsoPlaced) alsoPlaced(index, page);
        });
}

int TPdfPageWriter::Finish() {
    pipeline_->Finish();
    return pipeline_->PagesPlaced();
}

PdfExportResult TPdfPageWriter::Save(const std::string& target) {
    PdfExportResult result;
    result.pagesWritten = Finish();
    // A document without pages cannot be saved; rather than leave an empty file under the
    // chosen name (over a file the operator may have had there), nothing is written.
    if (result.pagesWritten == 0) {
        result.error = PdfExport::tr("ни одна страница не найдена в кэше").toStdString();
        return result;
    }
    result.saved = savingAsPagesCome_ ? document_->FileWriter().EndAsPagesCome()
                                      : document_->SaveToFile(target);
    if (!result.saved)
        result.error = PdfSaveFailureReason(document_->LastSaveErrno(), document_->LastSaveError());
    return result;
}

PdfExportResult WritePagesAsPdf(const std::vector<std::string>& cachePaths,
                                const std::string& target, const std::function<int()>& jpegQuality,
                                const SaveWithoutPages& withoutPages) {
    return WritePagesAsPdf(cachePaths, target, jpegQuality, withoutPages, TWorkPool::Shared());
}

PdfExportResult WritePagesAsPdf(const std::vector<std::string>& cachePaths,
                                const std::string& target, const std::function<int()>& jpegQuality,
                                const SaveWithoutPages& withoutPages, TWorkPool& pool) {
    std::vector<TListedPage> pages;
    pages.reserve(cachePaths.size());
    for (const std::string& path : cachePaths) pages.push_back({path, false});
    return WritePagesAsPdf(pages, target, jpegQuality, withoutPages, pool);
}

PdfExportResult WritePagesAsPdf(const std::vector<TListedPage>& pages, const std::string& target,
                                const std::function<int()>& jpegQuality,
                                const SaveWithoutPages& withoutPages, TWorkPool& pool,
                                const std::string& ocrLanguages, TPageTexts* texts) {
    // Before the writer: its end waits for jobs that may still note a page here.
    std::mutex unreadableMutex;
    std::vector<int> unreadable;
    std::vector<int> unrecognised;
    TPdfPageWriter writer(pool);
    writer.SaveAsPagesCome(target, int(pages.size()));
    writer.Pipeline().ExpectPages(int(pages.size()));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string& path = pages[i].path;
        const bool across = pages[i].across;
        const int number = int(i) + 1;
        writer.Add(
            jpegQuality(),
            [&, path, across, number](const TJpegPageSettings& settings, TEncodedJpegPage& page) {
                std::unique_ptr<TBitmap> bitmap = LoadCachedPage(path);
                // A read that failed (out of memory beside the pages being encoded, say) is
                // tried once more, so a page is left out only when a second read fails too.
                if (!bitmap) bitmap = LoadCachedPage(path);
                try {
                    if (bitmap) {
                        TOcrResult text;
                        if (!ocrLanguages.empty()) {
                            std::optional<TOcrResult> known;
                            if (texts && texts->Languages() == ocrLanguages)
                                known = texts->Words(path);
                            // The cache keeps no resolution: the engine judges it from the text.
                            text = known ? std::move(*known)
                                         : RecognizeBitmap(*bitmap, 0, ocrLanguages);
                        }
                        page = EncodeJpegPage(*bitmap, settings);
                        page.words = std::move(text.words);
                        if (text.failed) {
                            std::lock_guard lock(unreadableMutex);
                            unrecognised.push_back(number);
                        }
                        if (across) {
                            page.pageWidth = kA4Height;
                            page.pageHeight = kA4Width;
                        }
                        return true;
                    }
                } catch (const EPdfEmptyPage&) {
                    // A file that holds no pixels is no page the operator scanned.
                }
                std::lock_guard lock(unreadableMutex);
                unreadable.push_back(number);
                return false;
            },
            cacheFileSize(path));
    }
    PdfExportResult result;
    result.pagesWritten = writer.Finish();
    std::sort(unreadable.begin(), unreadable.end());
    result.unreadablePages = unreadable;
    if (result.pagesWritten == 0) {
        result.error = PdfExport::tr("ни одна страница не найдена в кэше").toStdString();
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
    PdfExportResult saved = writer.Save(target);
    saved.unreadablePages = std::move(result.unreadablePages);
    std::sort(unrecognised.begin(), unrecognised.end());
    saved.unrecognisedPages = std::move(unrecognised);
    return saved;
}

std::string PdfSaveFailureMessage(const PdfExportResult& result) {
    return PdfExport::tr("Не удалось сохранить файл PDF: %1.")
        .arg(QString::fromStdString(result.error))
        .toStdString();
}
