/*
 * Stores pages in the cache under a record of its own, which a later start can offer once its lock
 * is free.
 */
#include "pdfscan/pages_for_next_start.h"

#include "pdfscan/page_cache.h"
#include "pdfscan/page_record.h"
#include "platform/streams/files.h"

TPagesForNextStart::TPagesForNextStart(const std::string& folder)
    : folder_(folder.empty() ? DefaultCacheFolder() : IncludeTrailingPathDelimiter(folder)) {}

TPagesForNextStart::~TPagesForNextStart() = default;

void TPagesForNextStart::Keep(const TBitmap& page) {
    PrepareCacheFolder(folder_);
    // Held until the record lists the page, as a PDF window holds it for its pages.
    const TCacheFolderLock changing(folder_, TCacheFolderLock::TKind::Shared);
    // Made with the first page, so an object that keeps none leaves no record.
    if (!record_) record_ = std::make_unique<TPageRecord>(folder_);
    const std::string path = StorePageInCache(page, folder_, Count());
    paths_.push_back(path);
    try {
        record_->Write(paths_);
    } catch (...) {
        // The unlisted page is dropped from the list and the disk, so a failed call adds nothing.
        paths_.pop_back();
        DeleteFile(path);
        throw;
    }
}
