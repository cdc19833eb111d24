// Pages saved on the pool of workers as they arrive: the files come in page order under the
// numbers of saving one page after the other when later pages finish first, with the bytes
// savePageAsJpeg writes, whatever the number of workers; the size check comes at once; a page
// that cannot be written is named, and with stop at failure no later page is written; a name
// another program takes is left to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/page_save_queue.h"
#include "app/page_saver.h"
#include "platform/gdi/bitmap.h"
#include "platform/system/velorin_system.h"
#include "platform/threads/work_pool.h"
#include "tests/support/patterned_dib.h"
#include "tests/support/scratch_folder.h"
#include "twain/acquired_pages.h"
#include "twain/twain.h"

namespace {

HGLOBAL makeDib(int width, int height, int bits = 24) {
    return MakePatternedDib(width, height, bits);
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Width and height from the first start-of-frame marker of a JPEG file.
std::pair<int, int> jpegSize(const std::string& path) {
    const std::string data = fileBytes(path);
    for (std::size_t i = 2; i + 9 < data.size(); ++i) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(data[i + k]); };
        if (byte(0) == 0xFF && byte(1) >= 0xC0 && byte(1) <= 0xC2)
            return {byte(7) << 8 | byte(8), byte(5) << 8 | byte(6)};
    }
    return {0, 0};
}

// Holds every worker of a pool until let go, so pages queue up behind. Its end waits until every
// worker it held has let go of it.
class TBlockedPool {
public:
    explicit TBlockedPool(TWorkPool& pool) : posted_(pool.Workers()) {
        for (int i = 0; i < posted_; ++i)
            pool.Post([this] {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return released_; });
                ++finished_;
                done_.notify_all();
            });
    }
    ~TBlockedPool() {
        Release();
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return finished_ == posted_; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        wake_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const int posted_;
    int finished_ = 0;
    bool released_ = false;
};

class PageSaveQueue : public ::testing::Test {
protected:
    void SetUp() override {
        folder = WithTrailingSlash(FreshScratchFolder());
        options.scanDpiX = options.scanDpiY = 100;
    }
    // Hands the page to the queue as the scan's handler does; the page's DIB is freed unless
    // the queue took it.
    void save(TPageSaveQueue& queue, int number, HGLOBAL dib, const std::string& into,
              const char* base = "scan") {
        TAcquiredPage page(number, dib);
        try {
            queue.Save(page, options, into, base);
        } catch (...) {
            if (!page.Taken()) TWAIN_FreeDib(dib);
            throw;
        }
        if (!page.Taken()) TWAIN_FreeDib(dib);
    }
    std::string folder;
    PageSaveOptions options;
};

TEST_F(PageSaveQueue, FilesComeInPageOrderWithTheBytesOfOnePageAfterTheOtherWhateverTheWorkers) {
    std::ofstream(folder + "scan_2.jpg") << "taken";
    // The first page is by far the largest, so the small ones after it are made first.
    struct Page {
        int width, height, bits;
    };
    const std::vector<Page> pages = {{1600, 2200, 24}, {16, 8, 24}, {24, 8, 8}, {32, 8, 24}};
    const std::vector<std::string> names = {"scan_1.jpg", "scan_3.jpg", "scan_4.jpg", "scan_5.jpg"};
    std::vector<std::string> firstRun;
    for (const int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        for (const std::string& name : names) std::filesystem::remove(folder + name);
        TWorkPool pool(workers);
        std::vector<int> doneOrder;
        {
            TPageSaveQueue queue(pool);
            queue.SetPageDone([&](const TSavedPage& saved) {
                // Written in order: no later file before this one.
                for (std::size_t i = doneOrder.size() + 1; i < names.size(); ++i)
                    EXPECT_FALSE(std::filesystem::exists(folder + names[i])) << names[i];
                doneOrder.push_back(saved.pageNumber);
            });
            for (std::size_t i = 0; i < pages.size(); ++i)
                save(queue, int(i) + 1, makeDib(pages[i].width, pages[i].height, pages[i].bits),
                     folder);
            const std::vector<TSavedPage> saved = queue.Finish();
            ASSERT_EQ(saved.size(), pages.size());
            for (std::size_t i = 0; i < saved.size(); ++i) {
                EXPECT_EQ(saved[i].result, TSavedPage::TResult::Written);
                EXPECT_EQ(saved[i].path, folder + names[i]);
            }
        }
        EXPECT_EQ(doneOrder, (std::vector<int>{1, 2, 3, 4}));
        std::vector<std::string> bytes;
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(jpegSize(folder + names[i]), std::make_pair(pages[i].width, pages[i].height))
                << names[i];
            bytes.push_back(fileBytes(folder + names[i]));
        }
        if (firstRun.empty()) firstRun = bytes;
        EXPECT_EQ(bytes, firstRun) << "the files differ with more workers";
    }
}

// Whether a page is encoded from its DIB's rows or drawn first, its file holds the bytes
// savePageAsJpeg writes for the page drawn into the main window's bitmap.
TEST_F(PageSaveQueue, EachPageHasTheBytesOfThePageDrawnAndSaved) {
    struct Case {
        const char* what;
        int bits;
        int percent;
    };
    const Case cases[] = {
        {"colour at its own size, from its rows", 24, 100},
        {"colour above 100 %, from its rows", 24, 150},
        {"colour halved, from its rows", 24, 50},
        {"grey, from its rows", 8, 100},
        {"black and white halved, from its rows", 1, 50},
        {"4 bits, drawn", 4, 100},
        {"4 bits halved, drawn", 4, 50},
    };
    TWorkPool pool(2);
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        options.percent = c.percent;
        const HGLOBAL reference = makeDib(300, 200, c.bits);
        TBitmap drawn;
        TAcquiredPage(1, reference).PaintInto(drawn);
        TWAIN_FreeDib(reference);
        savePageAsJpeg(drawn, options, folder + "reference.jpg");
        {
            TPageSaveQueue queue(pool);
            save(queue, ++number, makeDib(300, 200, c.bits), folder, "queued");
            ASSERT_EQ(queue.Finish().size(), 1u);
        }
        const std::string queued = folder + "queued_" + std::to_string(number) + ".jpg";
        EXPECT_EQ(fileBytes(queued), fileBytes(folder + "reference.jpg"));
    }
}

// A page encoded from its DIB's rows (colour, grey or black and white, resized or not) holds its
// DIB and a few rows: such pages are let in up to the workers. A page drawn before it is encoded
// (4 bits a pixel here) holds a 24-bit bitmap, and a resized one its copy too: the pages let in
// while the workers are busy fit the budget with their bitmaps, not only with their DIBs.
TEST_F(PageSaveQueue, PagesAreLetInWithTheMemoryTheyHoldWhileTheyAreMadeIntoFiles) {
    constexpr int width = 2480, height = 3508, pages = 12, workers = 8;
    struct Case {
        const char* what;
        int bits;
        int percent;
        bool drawn;
    };
    const Case cases[] = {
        {"grey from its rows", 8, 100, false},
        {"grey halved from its rows", 8, 50, false},
        {"black and white halved from its rows", 1, 50, false},
        {"4 bits, drawn", 4, 100, true},
        {"4 bits, drawn and halved", 4, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        options.percent = c.percent;
        const std::size_t dib = sizeof(BITMAPINFOHEADER) + (std::size_t(1) << c.bits) * 4 +
                                BytesPerRow(width, c.bits) * std::size_t(height);
        const std::size_t bitmap = BytesPerRow(width, 24) * std::size_t(height);
        const std::size_t resized = c.percent == 100 ? 0 : bitmap / 4;
        // The DIB's memory, freed once drawn, is kept for the next page meanwhile.
        const std::size_t held = dib + (c.drawn ? bitmap + resized : 0);
        const std::string into =
            folder + std::to_string(c.bits) + "_" + std::to_string(c.percent) + "/";
        std::filesystem::create_directories(into);
        TWorkPool pool(workers);
        std::atomic<int> returned = 0;
        {
            TBlockedPool blocked(pool);
            TPageSaveQueue queue(pool);
            std::thread saver([&] {
                for (int number = 1; number <= pages; ++number) {
                    save(queue, number, makeDib(width, height, c.bits), into);
                    ++returned;
                }
            });
            // The saver hands pages over until one waits for room. Making a page may take longer
            // than the quiet spell on a loaded machine: pages read from their rows are awaited up
            // to the count expected of them first.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!c.drawn && returned < workers - 1 &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            for (int seen = -1; seen != returned;) {
                seen = returned;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            // Each Save returned has handed over one page, and the one waiting one more.
            const std::size_t handedOver = std::size_t(returned) + 1;
            EXPECT_LE(handedOver * held, std::max(TPageSaveQueue::MemoryBudget, 2 * held))
                << handedOver << " pages let in";
            if (!c.drawn) {
                EXPECT_EQ(handedOver, std::size_t(workers));
            }
            blocked.Release();
            saver.join();
            EXPECT_EQ(queue.Finish().size(), std::size_t(pages));
        }
        EXPECT_TRUE(std::filesystem::exists(into + "scan_" + std::to_string(pages) + ".jpg"));
    }
}

TEST_F(PageSaveQueue, TooSmallATargetIsRaisedAtOnceAndAFailedWriteIsNamedAfterTheOthers) {
    TWorkPool pool(4);
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopping at the failure" : "going on after it");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        TPageSaveQueue queue(pool);
        queue.SetStopAtFailure(stop);
        options.percent = 1;
        const HGLOBAL tiny = makeDib(40, 30);
        TAcquiredPage page(1, tiny);
        EXPECT_THROW(queue.Save(page, options, folder, "tiny"), EInvalidPageSize);
        EXPECT_FALSE(page.Taken()) << "a refused page stays the caller's";
        TWAIN_FreeDib(tiny);
        options.percent = 100;
        save(queue, 2, makeDib(40, 30), folder, "one");
        // /proc takes no new file, not even from root.
        save(queue, 3, makeDib(40, 30), "/proc/", "two");
        save(queue, 4, makeDib(40, 30), folder, "three");
        const std::vector<TSavedPage> saved = queue.Finish();
        ASSERT_EQ(saved.size(), 3u);
        EXPECT_EQ(saved[0].result, TSavedPage::TResult::Written);
        EXPECT_EQ(saved[1].result, TSavedPage::TResult::WriteFailed);
        EXPECT_EQ(saved[1].pageNumber, 3);
        EXPECT_NE(saved[1].message.find("/proc/two_1.jpg"), std::string::npos) << saved[1].message;
        EXPECT_EQ(queue.Stopped(), stop);
        EXPECT_EQ(saved[2].result,
                  stop ? TSavedPage::TResult::NotWritten : TSavedPage::TResult::Written);
        EXPECT_TRUE(std::filesystem::exists(folder + "one_1.jpg"));
        EXPECT_EQ(std::filesystem::exists(folder + "three_1.jpg"), !stop);
        EXPECT_FALSE(std::filesystem::exists(folder + "tiny_1.jpg"));
    }
}

// A file made at the next free name after the page was handed over is left as it is; the page
// takes the name after it.
TEST_F(PageSaveQueue, ANameTakenMeanwhileIsLeftToItsFileAndThePageTakesTheNext) {
    TWorkPool pool(2);
    TPageSaveQueue queue(pool);
    {
        TBlockedPool blocked(pool);
        save(queue, 1, makeDib(16, 8), folder);
        std::ofstream(folder + "scan_1.jpg") << "theirs";
    }
    const std::vector<TSavedPage> saved = queue.Finish();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].path, folder + "scan_2.jpg");
    EXPECT_EQ(fileBytes(folder + "scan_1.jpg"), "theirs");
    EXPECT_EQ(jpegSize(folder + "scan_2.jpg"), std::make_pair(16, 8));
}

// Two and four savers at once into one folder under one name, as two main windows would be, each
// on its own thread with its own queue and pool: every page is on disk once, under the name its
// saver reports, and the numbers have no gaps. A page's size tells which saver's page it is.
TEST_F(PageSaveQueue, SaversAtOnceIntoOneFolderLoseNoPage) {
    constexpr int kPages = 100;
    for (const int savers : {2, 4}) {
        SCOPED_TRACE(std::to_string(savers) + " savers");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::vector<std::vector<TSavedPage>> written(static_cast<std::size_t>(savers));
        std::vector<std::thread> threads;
        for (int saver = 0; saver < savers; ++saver) {
            threads.emplace_back([&, saver] {
                TWorkPool own(2);
                TPageSaveQueue queue(own);
                for (int number = 1; number <= kPages; ++number)
                    save(queue, number, makeDib(16 + saver, number), folder);
                written[std::size_t(saver)] = queue.Finish();
            });
        }
        for (std::thread& thread : threads) thread.join();
        std::set<std::string> reported;
        for (int saver = 0; saver < savers; ++saver) {
            ASSERT_EQ(written[std::size_t(saver)].size(), std::size_t(kPages));
            for (const TSavedPage& page : written[std::size_t(saver)]) {
                EXPECT_EQ(page.result, TSavedPage::TResult::Written);
                EXPECT_TRUE(reported.insert(page.path).second) << page.path << " reported twice";
                EXPECT_EQ(jpegSize(page.path), std::make_pair(16 + saver, page.pageNumber))
                    << page.path;
            }
        }
        std::set<std::string> onDisk, numbered;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            onDisk.insert(entry.path().string());
        for (int k = 1; k <= savers * kPages; ++k)
            numbered.insert(folder + "scan_" + std::to_string(k) + ".jpg");
        EXPECT_EQ(onDisk, numbered);
        EXPECT_EQ(reported, numbered);
    }
}

}  // namespace
