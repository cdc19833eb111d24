// Pages saved on the pool of workers: names are given in page order and stay those of saving
// one page after the other when later pages finish first; the size check comes at once; a
// page that cannot be written is named once every page is done, the others written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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

}  // namespace
