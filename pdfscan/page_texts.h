#pragma once
// The recognised words of the PDF window's pages, read on the pool as the pages come, so the
// save waits for little more than the last page. Kept by cache file: a page turned is read
// again from its new pixels, a page deleted is forgotten, a page moved keeps its words.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ocr/page_recognizer.h"

class TBitmap;
class TWorkPool;

class TPageTexts {
public:
    // languages: as PrepareOcr accepted them ("rus+eng").
    TPageTexts(TWorkPool& pool, std::string languages);
    ~TPageTexts();
    TPageTexts(const TPageTexts&) = delete;
    TPageTexts& operator=(const TPageTexts&) = delete;

    const std::string& Languages() const { return languages_; }
    // Starts reading the page of this cache file from these pixels (shared, not copied); what
    // was read or is being read of the file before is dropped.
    void Recognize(const std::string& path, const TBitmap& page);
    void Forget(const std::string& path);
    // The words of the page as last given: waits for a reading under way, and reads on the
    // caller's thread one not yet begun (so a worker of the same pool never waits for a job
    // queued behind it). Nothing when the page was never given or was forgotten.
    std::optional<TOcrResult> Words(const std::string& path);
    // Pages given and not forgotten (for tests).
    int Count() const;

    struct TEntry;

private:
    TWorkPool& pool_;
    std::string languages_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<TEntry>> entries_;
};
