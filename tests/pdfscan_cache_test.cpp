// The page cache: numbering, storing and deleting page files.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "pdfscan/page_cache.h"
#include "pdfscan/page_messages.h"
#include "pdfscan_test_support.h"
#include "platform/gdi/bitmap.h"
#include "platform/streams/error_text.h"
#include "platform/streams/files.h"
#include "platform/streams/streams.h"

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
        std::set<std::string> present;  // "/" at the end: a folder; "@": a link to "victim"
        int pageCount;
        std::string expected;
    };
    const Case cases[] = {
        {"empty", {}, 0, "1.bmp"},
        {"leftovers", {"1.bmp", "2.bmp"}, 0, "3.bmp"},
        {"first deleted", {"2.bmp", "3.bmp"}, 2, "4.bmp"},
        {"gap below the count is not reused", {"5.bmp"}, 3, "4.bmp"},
        {"a folder takes a name too", {"1.bmp/"}, 0, "2.bmp"},
        {"a link takes a name and is not followed", {"1.bmp@"}, 0, "2.bmp"},
        {"other names do not count", {"1.BMP.bak", "01.bmp"}, 0, "1.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string scratch = pdfscan_test::ScratchFolder("numbering");
        const std::string folder = scratch + "cash/";
        std::filesystem::create_directory(folder);
        for (const std::string& name : c.present) {
            if (name.back() == '/')
                std::filesystem::create_directory(folder + name);
            else if (name.back() == '@')
                std::filesystem::create_symlink(scratch + "victim", folder + name.substr(0, 5));
            else
                pdfscan_test::WriteFileBytes(folder + name, "x");
        }
        TBitmap page;
        pdfscan_test::FillPattern(page, 3, 2);
        EXPECT_EQ(StorePageInCache(page, folder, c.pageCount), folder + c.expected);
        EXPECT_FALSE(std::filesystem::exists(scratch + "victim"));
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

    // Scanned documents are private, also in a folder an earlier run made open to others.
    using std::filesystem::perms;
    EXPECT_EQ(std::filesystem::status(folder).permissions(), perms::owner_all);
    EXPECT_EQ(std::filesystem::status(first).permissions(), perms::owner_read | perms::owner_write);
    std::filesystem::permissions(folder, perms::owner_all | perms::group_all | perms::others_all);
    StorePageInCache(page, folder, 0);
    EXPECT_EQ(std::filesystem::status(folder).permissions(), perms::owner_all);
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
    const std::string scratch = pdfscan_test::ScratchFolder("rewrite");
    const std::string folder = scratch + "cash/";
    TBitmap first, second;
    pdfscan_test::FillPattern(first, 8, 5, 1);
    pdfscan_test::FillPattern(second, 8, 5, 2);
    const std::string page = StorePageInCache(first, folder, 0);
    // A link planted where a side file could go is neither written through nor replaced.
    pdfscan_test::WriteFileBytes(scratch + "victim", "victim");
    std::filesystem::create_symlink(scratch + "victim", page + ".tmp");
    RewriteCacheFile(second, page);
    TBitmap back;
    back.LoadFromFile(page);
    EXPECT_EQ(std::memcmp(back.ScanLine(2), second.ScanLine(2), 24), 0);
    EXPECT_EQ(pdfscan_test::ReadFileBytes(scratch + "victim"), "victim");
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"1.bmp", "1.bmp.tmp"}));
    EXPECT_EQ(std::filesystem::status(page).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // A write that fails part way (a size limit stands in for a full disk) leaves the page
    // as it was and no side file.
    const std::string before = pdfscan_test::ReadFileBytes(page);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 64;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_ANY_THROW(RewriteCacheFile(first, page));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(pdfscan_test::ReadFileBytes(page), before);
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"1.bmp", "1.bmp.tmp"}));

    // A page deleted meanwhile is not brought back.
    std::filesystem::remove(page);
    EXPECT_ANY_THROW(RewriteCacheFile(first, page));
    EXPECT_EQ(FilesIn(folder), std::set<std::string>{"1.bmp.tmp"});
}

// Two programs started from one folder store their pages into one cache at once, each as a
// window does (the search starting at its own page count): every page keeps its own content,
// and one program's close leaves the other's pages.
TEST(PdfScanCache, TwoProcessesNeverExchangePages) {
    constexpr int kPages = 300;
    const std::string scratch = pdfscan_test::ScratchFolder("two-processes");
    const std::string folder = scratch + "cash/";
    const auto pageOf = [](int process, int index, TBitmap& page) {
        pdfscan_test::FillSolid(page, 4, 3, uint8_t(process), uint8_t(index), uint8_t(index >> 8));
    };
    pid_t children[2] = {};
    for (int process = 0; process < 2; ++process) {
        children[process] = fork();
        ASSERT_GE(children[process], 0);
        if (children[process] > 0) continue;
        std::ofstream list(scratch + "paths-" + std::to_string(process));
        TBitmap page;
        for (int i = 0; i < kPages; ++i) {
            pageOf(process, i, page);
            try {
                list << StorePageInCache(page, folder, i) << "\n";
            } catch (...) {
                _exit(2);
            }
        }
        list.close();
        _exit(list ? 0 : 3);
    }
    for (const pid_t child : children) {
        int status = -1;
        for (int waited = 0; waited < 1200 && waitpid(child, &status, WNOHANG) == 0; ++waited)
            usleep(100000);
        if (!WIFEXITED(status)) kill(child, SIGKILL), waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    std::vector<std::string> paths[2];
    for (int process = 0; process < 2; ++process) {
        std::ifstream list(scratch + "paths-" + std::to_string(process));
        for (std::string line; std::getline(list, line);) paths[process].push_back(line);
        ASSERT_EQ(paths[process].size(), std::size_t(kPages));
        for (int i = 0; i < kPages; ++i) {
            TBitmap stored, expected;
            stored.LoadFromFile(paths[process][std::size_t(i)]);
            pageOf(process, i, expected);
            ASSERT_EQ(std::memcmp(stored.ScanLine(1), expected.ScanLine(1), 12), 0)
                << "process " << process << " page " << i << " in "
                << paths[process][std::size_t(i)];
        }
    }
    EXPECT_EQ(FilesIn(folder).size(), std::size_t(2 * kPages));
    DeleteCacheFiles(paths[0]);
    for (const std::string& path : paths[1]) ASSERT_TRUE(std::filesystem::exists(path)) << path;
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

// A page that could not be stored is named with the reason in the operator's words; running
// out of memory is passed on to the page routine, which names the page as too large for memory
// instead of showing the allocator's English word.
TEST(PageNotStored, TheReasonInTheOperatorsWordsAndMemoryPassedOn) {
    EXPECT_EQ(ReasonPageNotStored([] {}), std::nullopt);
    EXPECT_EQ(ReasonPageNotStored([] { throw EWriteError("a write failed", ENOSPC); }),
              SystemErrorText(ENOSPC));
    EXPECT_EQ(ReasonPageNotStored([] { throw EWriteError("a write failed"); }), "a write failed");
    EXPECT_EQ(ReasonPageNotStored([] { throw std::runtime_error("the list refused it"); }),
              "the list refused it");
    EXPECT_THROW(ReasonPageNotStored([] { throw std::bad_alloc(); }), std::bad_alloc);
}
