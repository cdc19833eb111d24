#include "pdfscan/page_texts.h"

#include <condition_variable>
#include <utility>

#include "platform/gdi/bitmap.h"
#include "platform/threads/work_pool.h"

struct TPageTexts::TEntry {
    enum class TState { Queued, Reading, Done, Dropped };
    std::mutex mutex;
    std::condition_variable done;
    TState state = TState::Queued;
    std::unique_ptr<TBitmap> page;  // until it is read
    TOcrResult words;
};

namespace {

using TEntry = TPageTexts::TEntry;

// Reads the page unless another thread has begun it or it was dropped meanwhile.
void readIfQueued(TEntry& entry, const std::string& languages) {
    std::unique_ptr<TBitmap> page;
    {
        const std::lock_guard lock(entry.mutex);
        if (entry.state != TEntry::TState::Queued) return;
        entry.state = TEntry::TState::Reading;
        page = std::move(entry.page);
    }
    // The cache keeps no resolution, and the save reads the page as the cache gives it: the
    // engine judges the resolution from the text either way, so both give the same words.
    TOcrResult words = RecognizeBitmap(*page, 0, languages);
    const std::lock_guard lock(entry.mutex);
    if (entry.state == TEntry::TState::Reading) {
        entry.words = std::move(words);
        entry.state = TEntry::TState::Done;
    }
    entry.done.notify_all();
}

void drop(TEntry& entry) {
    const std::lock_guard lock(entry.mutex);
    entry.state = TEntry::TState::Dropped;
    entry.page.reset();
    entry.done.notify_all();
}

}  // namespace

TPageTexts::TPageTexts(TWorkPool& pool, std::string languages)
    : pool_(pool), languages_(std::move(languages)) {}

TPageTexts::~TPageTexts() {
    // The jobs hold their entries, not this: the ones not yet begun are only told to stop.
    for (auto& [path, entry] : entries_) drop(*entry);
}

void TPageTexts::Recognize(const std::string& path, const TBitmap& page) {
    auto entry = std::make_shared<TEntry>();
    entry->page = std::make_unique<TBitmap>();
    entry->page->Assign(page);
    {
        const std::lock_guard lock(mutex_);
        auto [at, added] = entries_.try_emplace(path, entry);
        if (!added) {
            drop(*at->second);
            at->second = entry;
        }
    }
    pool_.Post([entry, languages = languages_] { readIfQueued(*entry, languages); });
}

void TPageTexts::Forget(const std::string& path) {
    std::shared_ptr<TEntry> entry;
    {
        const std::lock_guard lock(mutex_);
        const auto at = entries_.find(path);
        if (at == entries_.end()) return;
        entry = std::move(at->second);
        entries_.erase(at);
    }
    drop(*entry);
}

std::optional<TOcrResult> TPageTexts::Words(const std::string& path) {
    std::shared_ptr<TEntry> entry;
    {
        const std::lock_guard lock(mutex_);
        const auto at = entries_.find(path);
        if (at == entries_.end()) return std::nullopt;
        entry = at->second;
    }
    readIfQueued(*entry, languages_);
    std::unique_lock lock(entry->mutex);
    entry->done.wait(lock, [&] {
        return entry->state == TEntry::TState::Done || entry->state == TEntry::TState::Dropped;
    });
    if (entry->state != TEntry::TState::Done) return std::nullopt;
    return entry->words;
}

int TPageTexts::Count() const {
    const std::lock_guard lock(mutex_);
    return int(entries_.size());
}
