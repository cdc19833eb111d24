#pragma once
// Writing listed pages into one PDF: the assembly shared by the PDF window's "Сохранить" and
// the command-line tool, so both make the same file from the same cache files.
//
// One A4 page (595 x 842 points) per page that loads, in the given order, the page's image
// stretched over the whole page and stored as JPEG; /Author "Velorin.exe". Pages with identical
// pixels share one image. The JPEG imaging layer must have been started (GdiplusStartupLayer).
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf/pdf_page_pipeline.h"
#include "platform/threads/work_pool.h"

class TPdfDocument;
class TPageTexts;

struct PdfExportResult {
    bool saved = false;  // the file was written completely
    // Why it was not, in Russian, as the operator reads it after "Не удалось сохранить файл
    // PDF: " (for example "нет места на диске"); empty when saved.
    std::string error;
    int pagesWritten = 0;  // pages put into the document
    // List numbers (from 1) of the pages whose cache file could not be read.
    std::vector<int> unreadablePages;
    bool declined = false;  // the caller chose not to save without the unreadable pages
    // List numbers of the pages saved without text because their text could not be recognised.
    std::vector<int> unrecognisedPages;
};

// Asked with the unreadable pages' list numbers before anything is written: true saves the
// PDF without them.
using SaveWithoutPages = std::function<bool(const std::vector<int>& pageNumbers)>;

// The document both write, built page by page: every page is made and encoded on a worker of
// the pool, one page per worker, and put into the document in the order added, so the file is
// byte for byte the one a single thread writes, in memory that does not grow with the pages.
class TPdfPageWriter {
public:
    explicit TPdfPageWriter(TWorkPool& pool);
    ~TPdfPageWriter();
    TPdfPageWriter(const TPdfPageWriter&) = delete;
    TPdfPageWriter& operator=(const TPdfPageWriter&) = delete;

    // One page at this quality (5 to 100); the job runs on a worker and holds about rawBytes
    // until it is done. What a job or the document raises for a page (EPdfInvalidValue,
    // EPdfInvalidOperation) passes to the Add, Finish or Save that places it.
    void Add(int jpegQuality, TPdfPagePipeline::PageJob job, std::size_t rawBytes = 0);
    TPdfPagePipeline& Pipeline() { return *pipeline_; }
    // The file is written while the pages come, from the first placed on, for `pages` pages
    // (a guess that costs only time when wrong): Save then only ends it. Takes the pipeline's
    // placed-page call; alsoPlaced is called after each page, in its place. Until Save the
    // pages go to a new file beside target, which replaces it only then and is gone when the
    // writer ends without saving.
    void SaveAsPagesCome(const std::string& target, int pages,
                         TPdfPagePipeline::PlacedPage alsoPlaced = {});
    // The same for a caller that learns the count on the way: asked after each page placed
    // until it answers more than 0, the file begins then; without an answer by the end, the
    // file is written whole by Save.
    void SaveAsPagesCome(const std::string& target, std::function<int()> pagesComing,
                         TPdfPagePipeline::PlacedPage alsoPlaced = {});
    // Places the pages still in flight; the pages in the document.
    int Finish();
    // Finish, then writes the file (replaced when it exists); when no page was kept, nothing
    // is written and the result says so.
    PdfExportResult Save(const std::string& target);

private:
    std::unique_ptr<TPdfDocument> document_;
    std::unique_ptr<TPdfPagePipeline> pipeline_;
    bool savingAsPagesCome_ = false;  // the file was begun (or tried) as the pages came
};

// A page of the window's list: its cache file, and whether it was turned a quarter from how it
// came (an odd number of quarter turns). Such a page goes on an A4 page turned the same way,
// 842 x 595, so the PDF page is the one the unturned page gives, turned: upright, and its
// pixels keep the proportions they had.
struct TListedPage {
    std::string path;
    bool across = false;
};

// cachePaths: the pages' BMP files in page order, each read and encoded on a worker of the
// process's pool.
// target: the PDF file to write (replaced when it exists).
// jpegQuality: read again for every listed page, in order, as the page is handed to a worker
// (5 to 100 from the caller).
// withoutPages: asked when some files are missing or cannot be read; without it such a save
// fails and says which pages. No page is ever left out unasked.
// When no page loads, nothing is written and the result says so. An exception of the document
// while a page is built (EPdfInvalidValue, EPdfInvalidOperation) passes to the caller.
PdfExportResult WritePagesAsPdf(const std::vector<std::string>& cachePaths,
                                const std::string& target, const std::function<int()>& jpegQuality,
                                const SaveWithoutPages& withoutPages = {});
// The same on the given pool: the file is byte for byte the same whatever its size.
PdfExportResult WritePagesAsPdf(const std::vector<std::string>& cachePaths,
                                const std::string& target, const std::function<int()>& jpegQuality,
                                const SaveWithoutPages& withoutPages, TWorkPool& pool);
// The window's pages, some perhaps turned across. ocrLanguages: when not empty ("rus+eng"),
// each page's text is written under its image (PrepareOcr must have accepted the languages):
// the words texts holds for the page's file (recognised as it came, in the same languages),
// else recognised on its worker now.
PdfExportResult WritePagesAsPdf(const std::vector<TListedPage>& pages, const std::string& target,
                                const std::function<int()>& jpegQuality,
                                const SaveWithoutPages& withoutPages,
                                TWorkPool& pool = TWorkPool::Shared(),
                                const std::string& ocrLanguages = {}, TPageTexts* texts = nullptr);

// The operator's message for a failed save: "Не удалось сохранить файл PDF: <error>."
std::string PdfSaveFailureMessage(const PdfExportResult& result);

// The reason for a failed save from the system's error number (0: none) and the writer's
// own message.
std::string PdfSaveFailureReason(int error, const std::string& detail);

// A save that ended in an exception, as a failed result: the operator reads what failed in the
// save's own message, never a library's bare text.
PdfExportResult FailedPdfSave(const std::exception_ptr& error);
