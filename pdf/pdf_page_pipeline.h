#pragma once
// Pages of a document made and encoded on a pool of workers, one whole page per worker, and
// placed into the document strictly in the order they were added: the file is byte for byte
// the one a single thread writes, whichever page finishes first. A page's image is encoded
// once; an identical earlier page's image is shared as AddBitmapImage shares it.
//
// Memory stays bounded whatever the page count: at most one page per worker and one more are
// being made or wait for a worker, no more raw page bytes than the raw budget, and no more
// pages than twice that are not yet placed, the ones done waiting for an earlier one (Add waits
// past any of these); placed images past the memory budget wait for the file in an unnamed
// file instead of memory. Pages done behind a slow one hold only their encoded bytes, and
// their workers go on to the next pages.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "pdf/pdf_encoded_page.h"

class TPdfDocument;
class TUnnamedFile;
class TWorkPool;

class TPdfPagePipeline {
public:
    // Runs on a worker: makes the page and encodes it with the settings (EncodeJpegPage or
    // EncodeJpegRows); false leaves the page out, as a cache file that does not load. What it
    // raises is raised again by the Add or Finish that places the page.
    using PageJob = std::function<bool(const TJpegPageSettings&, TEncodedJpegPage&)>;
    // Called on the adding thread right after a page is placed, in page order; index: the
    // page's place among those added, from 0 (pages left out have one too).
    using PlacedPage = std::function<void(int index, const TEncodedJpegPage&)>;

    // Encoded image bytes kept in memory before the rest waits in an unnamed file: a few
    // pages' worth, for the file is written only when the last page is in.
    static constexpr std::size_t DefaultMemoryBudget = std::size_t(8) << 20;
    // Raw page bytes the jobs in flight may hold together (two pages are always let in); by
    // default only the workers bound them.
    static constexpr std::size_t UnlimitedRaw = ~std::size_t(0);

    TPdfPagePipeline(TPdfDocument& document, TWorkPool& pool);
    ~TPdfPagePipeline();  // waits for the pages in flight; those not placed are dropped
    TPdfPagePipeline(const TPdfPagePipeline&) = delete;
    TPdfPagePipeline& operator=(const TPdfPagePipeline&) = delete;

    void SetPlacedPage(PlacedPage placed) { placed_ = std::move(placed); }
    void SetMemoryBudget(std::size_t bytes) { memoryBudget_ = bytes; }
    void SetRawBudget(std::size_t bytes) { rawBudget_ = bytes; }
    // How many pages the caller is going to add, when it knows: a page that starts alone is
    // split into strips over the idle cores only when no more are to come, so the first of a
    // known list does not hold up the rest in page order.
    void ExpectPages(int pages) { expectedPages_ = pages; }

    // One page, at the document's JpegQuality of this moment (not 0); rawBytes: what the job
    // holds until it is done (the page's pixels), 0 when unknown. Places the pages that are
    // done in order; waits while the workers or the raw budget are all taken.
    void Add(PageJob job, std::size_t rawBytes = 0);
    // Places the pages that are done in order and returns once a page of rawBytes would be let
    // in without waiting: a caller that waits here before taking its next page from the scanner
    // holds no page the workers cannot start on yet.
    void WaitForRoom(std::size_t rawBytes);
    // Places every page still in flight.
    void Finish();
    // Pages placed so far (those left out not counted).
    int PagesPlaced() const { return placedCount_; }
    // Bytes of image data moved to the unnamed file so far.
    std::size_t BytesMoved() const { return bytesMoved_; }

private:
    struct Slot;
    void placeOldest();
    void placeFinished();
    bool roomFor(std::size_t rawBytes);  // under the mutex
    void place(Slot& slot);
    void keepWithinBudget();

    TPdfDocument& document_;
    TWorkPool& pool_;
    std::size_t limit_;
    PlacedPage placed_;
    std::size_t memoryBudget_ = DefaultMemoryBudget;
    std::size_t rawBudget_ = UnlimitedRaw;
    int expectedPages_ = 0;

    std::mutex mutex_;
    std::condition_variable done_;
    int running_ = 0;             // jobs posted and not finished
    std::size_t rawRunning_ = 0;  // their raw bytes
    std::deque<std::shared_ptr<Slot>> inFlight_;

    int addedCount_ = 0;
    int placedCount_ = 0;
    std::size_t bytesInMemory_ = 0;
    std::size_t bytesMoved_ = 0;
    std::deque<class TPdfImage*> inMemory_;  // placed images whose data is in memory, oldest first
    std::shared_ptr<TUnnamedFile> file_;
    bool fileFailed_ = false;
};
