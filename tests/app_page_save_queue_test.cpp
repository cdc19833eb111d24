// Pages saved on the pool of workers: names are given in page order and stay those of saving
// one page after the other when later pages finish first; the size check comes at once; a
// page that cannot be written is named once every page is done, the others written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/page_save_queue.h"
#include "app/page_saver.h"
#include "platform/gdi/bitmap.h"
#include "platform/streams/streams.h"
#include "platform/threads/work_pool.h"

namespace {

TBitmap& filled(TBitmap& page, int width, int height) {
    page.SetPixelFormat(pf24bit);
    page.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = page.ScanLine(y);
        for (int x = 0; x < 3 * width; ++x) row[x] = static_cast<uint8_t>(x * 5 + y * 3);
    }
    return page;
}

// Width and height from the first start-of-frame marker of a JPEG file.
std::pair<int, int> jpegSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string data{std::istreambuf_iterator<char>(in), {}};
    for (std::size_t i = 2; i + 9 < data.size(); ++i) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(data[i + k]); };
        if (byte(0) == 0xFF && byte(1) >= 0xC0 && byte(1) <= 0xC2)
            return {byte(7) << 8 | byte(8), byte(5) << 8 | byte(6)};
    }
    return {0, 0};
}

class PageSaveQueue : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::string(std::getenv("VELORIN_TEST_TMP")) + "/" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    // A name as if chosen automatically.
    TAutomaticName named(const std::string& name) const { return {folder, "page", folder + name}; }
    std::string folder;
    TWorkPool pool{4};
    PageSaveOptions options;
};

TEST_F(PageSaveQueue, NamesFollowThePagesWhenLaterPagesFinishFirst) {
    std::ofstream(folder + "scan_2.jpg") << "taken";
    // The first page is by far the largest, so the small ones after it are written first.
    const std::vector<std::pair<int, int>> sizes = {{1600, 2200}, {16, 8}, {24, 8}, {32, 8}};
    {
        TPageSaveQueue queue(pool);
        int number = 0;
        for (const auto& [width, height] : sizes) {
            TBitmap page;
            queue.Save(filled(page, width, height), options,
                       queue.NextAutomaticName(folder, "scan"), ++number);
        }
        EXPECT_TRUE(queue.Finish().empty());
    }
    const std::vector<std::string> names = {"scan_1.jpg", "scan_3.jpg", "scan_4.jpg", "scan_5.jpg"};
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(jpegSize(folder + names[i]), sizes[i]) << names[i];
}

TEST_F(PageSaveQueue, TooSmallATargetIsRaisedAtOnceAndAFailedWriteIsNamedAfterTheOthers) {
    TPageSaveQueue queue(pool);
    TBitmap page;
    filled(page, 40, 30);
    options.byPercent = true;
    options.percent = 1;
    EXPECT_THROW(queue.Save(page, options, named("tiny.jpg"), 1), EInvalidPageSize);
    options.percent = 100;
    queue.Save(page, options, named("one.jpg"), 2);
    queue.Save(page, options, named("missing/two.jpg"), 3);
    queue.Save(page, options, named("three.jpg"), 4);
    const std::vector<TFailedPageSave> failures = queue.Finish();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].pageNumber, 3);
    EXPECT_EQ(failures[0].path, folder + "missing/two.jpg");
    EXPECT_NE(failures[0].message.find("two.jpg"), std::string::npos) << failures[0].message;
    EXPECT_TRUE(std::filesystem::exists(folder + "one.jpg"));
    EXPECT_TRUE(std::filesystem::exists(folder + "three.jpg"));
    EXPECT_FALSE(std::filesystem::exists(folder + "tiny.jpg"));
}

// A file made at a page's name after it was handed out is left as it is; the page takes the
// next free name, which Finish reports.
TEST_F(PageSaveQueue, ANameTakenMeanwhileIsLeftToItsFileAndThePageTakesTheNext) {
    TPageSaveQueue queue(pool);
    TBitmap page;
    const TAutomaticName name = queue.NextAutomaticName(folder, "scan");
    ASSERT_EQ(name.path, folder + "scan_1.jpg");
    std::ofstream(name.path) << "theirs";
    queue.Save(filled(page, 16, 8), options, name, 1);
    std::vector<TRenamedPageSave> renamed;
    EXPECT_TRUE(queue.Finish(&renamed).empty());
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_EQ(renamed[0].chosen, folder + "scan_1.jpg");
    EXPECT_EQ(renamed[0].written, folder + "scan_2.jpg");
    std::ifstream in(folder + "scan_1.jpg");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "theirs");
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
        std::vector<std::vector<std::string>> written(static_cast<std::size_t>(savers));
        std::vector<std::thread> threads;
        for (int saver = 0; saver < savers; ++saver) {
            threads.emplace_back([&, saver] {
                TWorkPool own(2);
                TPageSaveQueue queue(own);
                std::vector<std::string>& names = written[std::size_t(saver)];
                for (int number = 1; number <= kPages; ++number) {
                    TBitmap page;
                    const TAutomaticName name = queue.NextAutomaticName(folder, "scan");
                    queue.Save(filled(page, 16 + saver, number), options, name, number);
                    names.push_back(name.path);
                }
                std::vector<TRenamedPageSave> renamed;
                EXPECT_TRUE(queue.Finish(&renamed).empty());
                // One pass: a page may be written under the name handed out later to another.
                for (std::string& path : names) {
                    for (const TRenamedPageSave& page : renamed) {
                        if (path != page.chosen) continue;
                        path = page.written;
                        break;
                    }
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
        std::set<std::string> reported;
        for (int saver = 0; saver < savers; ++saver) {
            for (int number = 1; number <= kPages; ++number) {
                const std::string& name = written[std::size_t(saver)][std::size_t(number - 1)];
                EXPECT_TRUE(reported.insert(name).second) << name << " reported twice";
                EXPECT_EQ(jpegSize(name), std::make_pair(16 + saver, number)) << name;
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
