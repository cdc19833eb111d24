#include "pdf/pdf_page_pipeline.h"

#include "pdf/pdf_document.h"
#include "pdf/pdf_image.h"
#include "pdf/pdf_text_layer.h"
#include "platform/system/unnamed_file.h"
#include "platform/threads/work_pool.h"

struct TPdfPagePipeline::Slot {
    int index = 0;
    TJpegPageSettings settings;
    PageJob job;
    bool finished = false;  // under the pipeline's mutex
    bool kept = false;
    TEncodedJpegPage page;
    std::exception_ptr error;
};

TPdfPagePipeline::TPdfPagePipeline(TPdfDocument& document, TWorkPool& pool)
    : document_(document), pool_(pool), limit_(std::size_t(pool.Workers()) + 1) {}

TPdfPagePipeline::~TPdfPagePipeline() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
}

bool TPdfPagePipeline::roomFor(std::size_t rawBytes) {
    // Pages done but not placed do not keep a worker from the next page: only the jobs not
    // finished count against the workers.
    if (running_ >= int(limit_) || inFlight_.size() >= 2 * limit_) return false;
    if (running_ < 2) return true;
    return rawBudget_ == UnlimitedRaw || rawRunning_ + rawBytes <= rawBudget_;
}

void TPdfPagePipeline::placeFinished() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (inFlight_.empty() || !inFlight_.front()->finished) return;
        }
        placeOldest();
    }
}

void TPdfPagePipeline::WaitForRoom(std::size_t rawBytes) {
    // What is done already goes into the document first, so its memory is free for more.
    for (;;) {
        placeFinished();
        std::unique_lock lock(mutex_);
        if (roomFor(rawBytes)) return;
        if (!inFlight_.front()->finished) {
            // The oldest page holds the room, or another page will free some first.
            const int before = running_;
            done_.wait(lock, [&] { return running_ < before || inFlight_.front()->finished; });
        }
    }
}

void TPdfPagePipeline::Add(PageJob job, std::size_t rawBytes) {
    WaitForRoom(rawBytes);
    auto slot = std::make_shared<Slot>();
    slot->index = addedCount_;
    slot->settings.quality = document_.JpegQuality;
    slot->settings.fingerprint = !document_.NoImageFingerprint;
    slot->job = std::move(job);
    const bool moreToCome = slot->index + 1 < expectedPages_;
    std::function<void()> work = [this, slot, rawBytes, moreToCome] {
        // A page alone leaves the other cores waiting: it may take them for strips.
        {
            std::lock_guard lock(mutex_);
            slot->settings.encoderThreads = running_ == 1 && !moreToCome ? 0 : 1;
        }
        try {
            slot->kept = slot->job(slot->settings, slot->page);
        } catch (...) {
            slot->error = std::current_exception();
        }
        slot->job = nullptr;  // the raw page it held goes now, not when the page is placed
        std::lock_guard lock(mutex_);
        slot->finished = true;
        --running_;
        rawRunning_ -= rawBytes;
        done_.notify_all();
    };
    inFlight_.push_back(slot);
    // Nothing below throws: a page counted as running always finishes.
    {
        std::lock_guard lock(mutex_);
        ++running_;
        rawRunning_ += rawBytes;
    }
    ++addedCount_;
    pool_.Post(std::move(work));
    placeFinished();
}

void TPdfPagePipeline::Finish() {
    while (!inFlight_.empty()) placeOldest();
}

void TPdfPagePipeline::placeOldest() {
    std::shared_ptr<Slot> slot = inFlight_.front();
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return slot->finished; });
    }
    inFlight_.pop_front();
    if (slot->error) std::rethrow_exception(slot->error);
    if (slot->kept) place(*slot);
}

void TPdfPagePipeline::place(Slot& slot) {
    document_.AddPage();
    TPdfPage* pdfPage = document_.Canvas()->GetPage();
    if (slot.page.pageWidth > 0 && slot.page.pageHeight > 0) {
        pdfPage->SetPageWidth(slot.page.pageWidth);
        pdfPage->SetPageHeight(slot.page.pageHeight);
    }
    const int width = pdfPage->PageWidth();
    const int height = pdfPage->PageHeight();
    const int images = document_.XObjectList().ItemCount();
    const std::string name = document_.AddEncodedJpegImage(slot.page);
    document_.Canvas()->DrawXObject(0, 0, static_cast<float>(width), static_cast<float>(height),
                                    name);
    DrawInvisibleWords(document_, slot.page.words, slot.page.width, slot.page.height);
    ++placedCount_;
    if (document_.XObjectList().ItemCount() > images) {
        auto* image = dynamic_cast<TPdfImage*>(document_.FindXObject(name));
        if (image) {
            inMemory_.push_back(image);
            bytesInMemory_ += image->ContentSize();
            keepWithinBudget();
        }
    }
    if (placed_) placed_(slot.index, slot.page);
    // The encoded bytes are in the document now.
    slot.page.jpeg = std::string();
}

void TPdfPagePipeline::keepWithinBudget() {
    while (bytesInMemory_ > memoryBudget_ && !inMemory_.empty() && !fileFailed_) {
        if (!file_) file_ = TUnnamedFile::Open();
        TPdfImage* image = inMemory_.front();
        const std::size_t size = image->ContentSize();
        // No file, or no room in it: the images stay in memory, as they always could.
        if (!image->MoveContentTo(file_)) {
            if (!file_ || size > 0) {
                fileFailed_ = true;
                return;
            }
        }
        inMemory_.pop_front();
        bytesInMemory_ -= size;
        bytesMoved_ += size;
    }
}
