// The page cache: numbering, storing and deleting page files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "pdfscan/page_cache.h"
#include "pdfscan_test_support.h"
#include "platform/gdi/bitmap.h"
#include "platform/streams/files.h"

namespace {

std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

TEST(PdfScanCache, NumberSearchStartsAfterThePageCountAndSkipsTakenNames) {
    struct Case {
        const char* name;
        std::set<std::string> present;
        int pageCount;
        std::string expected;
    };
    const Case cases[] = {
        {"empty", {}, 0, "1.bmp"},
        {"leftovers", {"1.bmp", "2.bmp"}, 0, "3.bmp"},
        {"first deleted", {"2.bmp", "3.bmp"}, 2, "4.bmp"},
        {"gap below the count is not reused", {"5.bmp"}, 3, "4.bmp"},
        {"a folder takes a name too", {"1.bmp/"}, 0, "2.bmp"},
        {"other names do not count", {"1.BMP.bak", "01.bmp"}, 0, "1.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = pdfscan_test::ScratchFolder("numbering");
        for (const std::string& name : c.present) {
            if (name.back() == '/')
                std::filesystem::create_directory(folder + name);
            else
                pdfscan_test::WriteFileBytes(folder + name, "x");
        }
        EXPECT_EQ(NextCacheFilePath(folder, c.pageCount), folder + c.expected);
    }
}

TEST(PdfScanCache, StoresA24BitBmpAndCreatesTheFolder) {
    const std::string folder = pdfscan_test::ScratchFolder("store") + "cash/";
    TBitmap page;
    pdfscan_test::FillPattern(page, 9, 4, 1);
    const std::string first = StorePageInCache(page, folder, 0);
    const std::string second = StorePageInCache(page, folder, 0);
    EXPECT_EQ(first, folder + "1.bmp");
    EXPECT_EQ(second, folder + "2.bmp");

    const std::string bytes = pdfscan_test::ReadFileBytes(first);
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<uint8_t>(bytes[28]), 24);  // biBitCount
    TBitmap back;
    back.LoadFromFile(first);
    EXPECT_EQ(back.Width(), 9);
    EXPECT_EQ(back.Height(), 4);
    EXPECT_EQ(std::memcmp(back.ScanLine(3), page.ScanLine(3), 27), 0);
}

TEST(PdfScanCache, UnwritableFolderRaisesAndLeavesNothing) {
    // Root may write anywhere; a folder below a regular file cannot exist for anyone.
    const std::string scratch = pdfscan_test::ScratchFolder("unwritable");
    pdfscan_test::WriteFileBytes(scratch + "file", "x");
    const std::string folder = scratch + "file/cash/";
    TBitmap page;
    pdfscan_test::FillPattern(page, 4, 4);
    EXPECT_ANY_THROW(StorePageInCache(page, folder, 0));
    EXPECT_EQ(FilesIn(scratch), std::set<std::string>{"file"});
}

TEST(PdfScanCache, RewriteReplacesThePageOrLeavesItWhole) {
    const std::string folder = pdfscan_test::ScratchFolder("rewrite");
    TBitmap first, second;
    pdfscan_test::FillPattern(first, 8, 5, 1);
    pdfscan_test::FillPattern(second, 8, 5, 2);
    first.SaveToFile(folder + "1.bmp");
    RewriteCacheFile(second, folder + "1.bmp");
    TBitmap back;
    back.LoadFromFile(folder + "1.bmp");
    EXPECT_EQ(std::memcmp(back.ScanLine(2), second.ScanLine(2), 24), 0);
    EXPECT_EQ(FilesIn(folder), std::set<std::string>{"1.bmp"});

    // The side file cannot be made where a folder holds its name: the page stays as it was.
    std::filesystem::create_directory(folder + "1.bmp.tmp");
    std::filesystem::create_directory(folder + "1.bmp.tmp/x");
    const std::string before = pdfscan_test::ReadFileBytes(folder + "1.bmp");
    EXPECT_ANY_THROW(RewriteCacheFile(first, folder + "1.bmp"));
    EXPECT_EQ(pdfscan_test::ReadFileBytes(folder + "1.bmp"), before);
}

TEST(PdfScanCache, DeletesExactlyTheNamedFiles) {
    const std::string folder = pdfscan_test::ScratchFolder("delete");
    for (const char* name : {"1.bmp", "2.bmp", "3.bmp", "7.bmp"})
        pdfscan_test::WriteFileBytes(folder + name, "x");
    DeleteCacheFiles({folder + "1.bmp", folder + "3.bmp", folder + "9.bmp"});
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"2.bmp", "7.bmp"}));
}

TEST(PdfScanCache, DefaultFolderIsCashBesideTheExecutable) {
    EXPECT_EQ(DefaultCacheFolder(), ExecutableFolder() + "cash/");
}
