// The system services that work without Qt: memory handles, the queue with no event loop and
// the Windows directory.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/system/windows.h"
#include "tests/support/scratch_folder.h"

// Exercises GlobalAlloc handles, the message queue without an event loop, the Windows directory
// lookup, and page-sized blocks that go to unnamed files once a memory budget is used up. The
// spill tests find out where a block lives by looking its address up in /proc/self/maps. They
// share process-wide state, the cache variable and the budget, which the fixture sets before each
// test and puts back afterwards. Background work touches the cache folder, so tests wait for it
// before they count files or fork. Whatever could kill or reconfigure the process runs in a forked
// child that answers through its exit status.
TEST(GlobalMemory, BlockLivesUntilFreedAndItsHandleIsNeverValidAgain) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 100);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 100u);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(bytes[i], 0) << i;
    std::memset(bytes, 0xAB, 100);
    // The only lock is given back, so the lock count reaches zero and the result is 0.
    EXPECT_EQ(GlobalUnlock(h), 0);
    EXPECT_EQ(static_cast<unsigned char*>(GlobalLock(h))[99], 0xAB);
    GlobalUnlock(h);

    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalFree(h), h) << "a second free fails and hands the handle back";

    // Many allocations later the freed handle still names nothing.
    std::set<HGLOBAL> seen;
    // Each block is freed before the next is made, which invites reuse of the same address. A
    // handle value that came back would make insert() report a duplicate.
    for (int i = 0; i < 1000; ++i) {
        HGLOBAL other = GlobalAlloc(GMEM_FIXED, 16);
        EXPECT_NE(other, h);
        EXPECT_TRUE(seen.insert(other).second);
        GlobalFree(other);
    }
    EXPECT_EQ(GlobalLock(h), nullptr);
}

TEST(GlobalMemory, ForeignAndNullHandlesFailQuietly) {
    int local = 0;
    char* heap = static_cast<char*>(malloc(32));
    // Null, a stack address, a malloc block and the address 1. The last is not mapped, so a handle
    // has to be recognised by its value: reading through it to look for a header would crash the
    // test.
    for (HGLOBAL foreign : {static_cast<HGLOBAL>(nullptr), static_cast<HGLOBAL>(&local),
                            static_cast<HGLOBAL>(heap), reinterpret_cast<HGLOBAL>(uintptr_t(1))}) {
        EXPECT_EQ(GlobalLock(foreign), nullptr);
        EXPECT_EQ(GlobalUnlock(foreign), 0);
        EXPECT_EQ(GlobalSize(foreign), 0u);
        EXPECT_EQ(GlobalFree(foreign), foreign);
    }
    // GlobalFree handed this pointer back as not its own; had it released the memory, this would
    // be a double free.
    free(heap);
}

TEST(GlobalMemory, EmptyAndImpossibleRequestsGiveNoBlock) {
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 0), nullptr);
    // No allocator can meet half the address range; the answer must be null, like the one for zero
    // bytes, and not an exception.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, SIZE_MAX / 2), nullptr);
}

TEST(GlobalMemory, ABlockTakenIsNamedByItsNewHandleOnlyAndALockedOneIsCopied) {
    for (const size_t size : {size_t(100), size_t(20) << 20}) {  // malloc'd and mapped blocks
        SCOPED_TRACE(size);
        HGLOBAL given = GlobalAlloc(GMEM_MOVEABLE, size);
        std::memset(GlobalLock(given), 0x5A, size);
        GlobalUnlock(given);
        HGLOBAL taken = VelorinTakeGlobal(given);
        ASSERT_NE(taken, nullptr);
        EXPECT_NE(taken, given);
        EXPECT_EQ(GlobalSize(given), 0u);
        EXPECT_EQ(GlobalLock(given), nullptr);
        EXPECT_EQ(GlobalFree(given), given) << "the old handle frees nothing";
        ASSERT_EQ(GlobalSize(taken), size);
        const auto* bytes = static_cast<const unsigned char*>(GlobalLock(taken));
        EXPECT_EQ(bytes[0], 0x5A);
        EXPECT_EQ(bytes[size - 1], 0x5A);
        GlobalUnlock(taken);

        // Its holder still has a pointer into a locked block: the new owner gets a copy, and
        // what the holder writes or frees afterwards is none of the copy's.
        auto* held = static_cast<unsigned char*>(GlobalLock(taken));
        HGLOBAL copy = VelorinTakeGlobal(taken);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(GlobalSize(taken), size) << "the locked block stays with its holder";
        std::memset(held, 0xEE, size);
        EXPECT_EQ(GlobalFree(taken), nullptr);
        ASSERT_EQ(GlobalSize(copy), size);
        bytes = static_cast<const unsigned char*>(GlobalLock(copy));
        EXPECT_EQ(bytes[0], 0x5A);
        EXPECT_EQ(bytes[size - 1], 0x5A);
        GlobalUnlock(copy);
        EXPECT_EQ(GlobalFree(copy), nullptr);
    }
    int foreign = 0;
    EXPECT_EQ(VelorinTakeGlobal(nullptr), nullptr);
    EXPECT_EQ(VelorinTakeGlobal(&foreign), nullptr);
}

TEST(MessageQueueWithoutEventLoop, PostedMessagesComeFirstThenTheQueueEnds) {
    // The window procedure returns twice the message number, so the result of DispatchMessage
    // proves that it ran and which message it got.
    HWND window = RegisterWindow(nullptr, [](const MSG& m) { return intptr_t(m.message) * 2; });
    ASSERT_TRUE(PostMessage(window, WM_USER + 1, 7, -3));
    ASSERT_TRUE(PostMessage(nullptr, WM_USER + 2, 0, 0));
    MSG msg{};
    ASSERT_EQ(GetMessage(&msg), 1);
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_EQ(msg.message, WM_USER + 1);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(msg.lParam, -3);
    EXPECT_EQ(DispatchMessage(&msg), intptr_t(WM_USER + 1) * 2);
    ASSERT_EQ(GetMessage(&msg), 1);
    EXPECT_EQ(msg.message, WM_USER + 2);
    EXPECT_EQ(DispatchMessage(&msg), 0) << "a thread message has no window to go to";
    // Nothing can post while this thread waits, so the empty queue ends the loop.
    EXPECT_EQ(GetMessage(&msg), 0);
    // Once unregistered, the handle is no longer a window, and posting to it reports failure
    // instead of queueing a message nobody could receive.
    UnregisterWindow(window);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessage(window, WM_USER, 0, 0));
}

TEST(MessageQueueWithoutEventLoop, QuitComesAfterTheMessagesAlreadyQueued) {
    // Quit is asked for first and still arrives last: GetMessage hands out the posted message,
    // then returns 0 with the exit code 5 in wParam.
    PostQuitMessage(5);
    PostMessage(nullptr, WM_USER + 9, 0, 0);
    MSG msg{};
    ASSERT_EQ(GetMessage(&msg), 1);
    EXPECT_EQ(msg.message, WM_USER + 9);
    ASSERT_EQ(GetMessage(&msg), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 5u);
}

// A freed page's memory may serve the next page of its size: asked for zeroed, it is zeroed.
TEST(GlobalMemory, AReusedPageIsZeroedWhenAskedFor) {
    // 2480 pixels of 3 bytes make rows of 7440 bytes, already a multiple of four; 3508 rows and 40
    // bytes more give 26,099,560 bytes.
    const size_t bytes = size_t(2480) * 3 * 3508 + 40;
    // Setting the budget returns the previous one, which the last line of the test puts back for
    // the tests that follow.
    const size_t before = VelorinSetPageMemoryBudget(0);
    for (const uint32_t flags :
         {uint32_t(GMEM_MOVEABLE), uint32_t(GMEM_MOVEABLE | GMEM_ZEROINIT)}) {
        HGLOBAL first = GlobalAlloc(GMEM_MOVEABLE, bytes);
        ASSERT_NE(first, nullptr);
        // The pattern marks the old contents, so memory handed on without clearing would show up
        // in the count of zeros below.
        std::memset(GlobalLock(first), 0xAB, bytes);
        GlobalUnlock(first);
        GlobalFree(first);
        HGLOBAL next = GlobalAlloc(flags, bytes);
        ASSERT_NE(next, nullptr);
        auto* p = static_cast<unsigned char*>(GlobalLock(next));
        EXPECT_EQ(GlobalSize(next), bytes);
        // Without the flag the contents are unspecified, so only the size and the access to the
        // last byte are checked in that round.
        if (flags & GMEM_ZEROINIT) {
            EXPECT_EQ(std::count(p, p + bytes, 0), std::ptrdiff_t(bytes));
        }
        p[bytes - 1] = 1;  // every byte is the block's own
        GlobalUnlock(next);
        GlobalFree(next);
    }
    VelorinSetPageMemoryBudget(before);
}

namespace {
std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * std::size_t(sysconf(_SC_PAGESIZE));
}
}  // namespace

// The memory these tests measure is that of the blocks' own mappings; under AddressSanitizer the
// blocks stay with its allocator instead.
#if defined(__SANITIZE_ADDRESS__)
#define SKIP_WHERE_BLOCKS_ARE_NO_MAPPINGS() \
    GTEST_SKIP() << "under AddressSanitizer page blocks stay with its allocator"
#else
#define SKIP_WHERE_BLOCKS_ARE_NO_MAPPINGS() (void)0
#endif

// Freed pages are kept for the next of their size, but a batch of another size does not add
// to them: the memory held stays that of the most pages alive at once.
TEST(GlobalMemory, KeptPagesMakeRoomForPagesOfAnotherSize) {
    SKIP_WHERE_BLOCKS_ARE_NO_MAPPINGS();
    const size_t before = VelorinSetPageMemoryBudget(0);
    constexpr size_t MiB = size_t(1) << 20;
    constexpr int pages = 12;
    HGLOBAL alive = GlobalAlloc(GMEM_MOVEABLE, 8 * MiB);  // keeps the freed ones kept
    ASSERT_NE(alive, nullptr);
    // The memory held with a batch's pages all alive.
    auto batch = [&](size_t bytes) {
        std::vector<HGLOBAL> blocks;
        for (int i = 0; i < pages; ++i) {
            blocks.push_back(GlobalAlloc(GMEM_MOVEABLE, bytes));
            if (!blocks.back()) break;
            std::memset(GlobalLock(blocks.back()), 0x5A, bytes);
            GlobalUnlock(blocks.back());
        }
        const size_t held = residentBytes();
        for (HGLOBAL block : blocks) GlobalFree(block);
        return held;
    };
    const size_t first = batch(8 * MiB);
    const size_t second = batch(9 * MiB);
    // Each larger page takes the place of a smaller one kept: 1 MB more each, not 9.
    EXPECT_LT(second, first + pages * 2 * MiB);
    GlobalFree(alive);
    VelorinSetPageMemoryBudget(before);
}

namespace {
long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}
}  // namespace

// A page of another size is written into a kept page's memory, cut short or grown, instead of
// memory the kernel must fault in and clear afresh: a smaller one costs next to no faults, a
// larger one those of its extra bytes only.
TEST(GlobalMemory, PagesOfAnySizeReuseKeptMemory) {
    SKIP_WHERE_BLOCKS_ARE_NO_MAPPINGS();
    const size_t before = VelorinSetPageMemoryBudget(0);
    constexpr size_t MiB = size_t(1) << 20;
    const long pageSize = sysconf(_SC_PAGESIZE);
    HGLOBAL alive = GlobalAlloc(GMEM_MOVEABLE, 8 * MiB);  // keeps the freed ones kept
    ASSERT_NE(alive, nullptr);
    // The faults of writing a fresh page of each size, then of the next one.
    const struct {
        size_t bytes;
        size_t freshBytes;  // at most this much faulted in afresh
    } pages[] = {{16 * MiB, 16 * MiB},
                 {12 * MiB, 0},
                 {20 * MiB, 8 * MiB},
                 {20 * MiB, 0},
                 {9 * MiB + 12345, 0}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.bytes);
        const long start = minorFaults();
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, page.bytes);
        ASSERT_NE(block, nullptr);
        std::memset(GlobalLock(block), 0x5A, page.bytes);
        GlobalUnlock(block);
        const long faults = minorFaults() - start;
        EXPECT_LE(faults, long(page.freshBytes / size_t(pageSize)) + 64);
        GlobalFree(block);
    }
    GlobalFree(alive);
    VelorinSetPageMemoryBudget(before);
}

// Pages freed one by one while others stay alive (waiting for their save dialogs) give their
// memory back but for the few kept for the next pages.
TEST(GlobalMemory, MemoryGoesBackAsPagesGoOneByOne) {
    SKIP_WHERE_BLOCKS_ARE_NO_MAPPINGS();
    const size_t before = VelorinSetPageMemoryBudget(0);
    constexpr size_t MiB = size_t(1) << 20;
    constexpr int pages = 12;
    const size_t start = residentBytes();
    std::vector<HGLOBAL> blocks;
    for (int i = 0; i < pages; ++i) {
        blocks.push_back(GlobalAlloc(GMEM_MOVEABLE, 8 * MiB));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(GlobalLock(blocks.back()), 0x5A, 8 * MiB);
        GlobalUnlock(blocks.back());
    }
    for (int i = 1; i < pages; ++i) GlobalFree(blocks[std::size_t(i)]);
    // The one page alive and at most five kept, not the eleven freed.
    EXPECT_LT(residentBytes(), start + 7 * 8 * MiB);
    GlobalFree(blocks[0]);
    EXPECT_LT(residentBytes(), start + 2 * MiB);
    VelorinSetPageMemoryBudget(before);
}

TEST(WindowsDirectory, EnvironmentFirstThenBesideTheLibrary) {
    // The trailing slashes must go, since callers append "/" and a name to the result.
    setenv("WINDIR", "/tmp/some/windows//", 1);
    EXPECT_EQ(GetWindowsDirectory(), "/tmp/some/windows");
    unsetenv("WINDIR");
    const char* bin = getenv("VELORIN_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    char resolved[4096];
    // The expected path is resolved first because the answer has its symbolic links resolved;
    // comparing with the raw variable would fail where the build folder is reached through a link.
    ASSERT_NE(realpath(bin, resolved), nullptr);
    EXPECT_EQ(GetWindowsDirectory(), std::string(resolved) + "/windows");
}

// Page-sized blocks past the in-memory budget live in unnamed files of the user's cache.
namespace {

constexpr size_t kMiB = size_t(1) << 20;
// Two of these fit the fixture's 20 MiB budget (18 MiB); a third (27 MiB) does not.
constexpr size_t kPage = 9 * kMiB;  // past the 8 MB from which blocks count as pages

// The file behind the mapping holding `address`, as /proc/self/maps names it; empty for an
// anonymous one.
std::string mappingOf(const void* address) {
    std::ifstream maps("/proc/self/maps");
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::string line;
    while (std::getline(maps, line)) {
        uintptr_t start = 0, end = 0;
        // Each line starts with a hexadecimal range such as 7f10-7f20. The end is exclusive, so an
        // address equal to it belongs to another mapping.
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &start, &end) != 2) continue;
        if (at < start || at >= end) continue;
        // The path starts at the first slash. For an unlinked file the kernel adds " (deleted)"
        // after it, and that stays in the result.
        const size_t path = line.find('/');
        return path == std::string::npos ? std::string() : line.substr(path);
    }
    // Differs from the empty string on purpose, so an address without a mapping cannot pass for
    // memory.
    return "(unmapped)";
}

// Mappings and open descriptors of files in the folder: none once every block is freed.
int usesOf(const std::string& folder) {
    int uses = 0;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) uses += line.find(folder + "/") != std::string::npos;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        // A descriptor may be gone by the time its link is read; the error is then recorded here
        // instead of thrown, and the entry is not counted.
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
        uses += !error && target.rfind(folder + "/", 0) == 0;
    }
    return uses;
}

// Throws when the folder does not exist, so a passing check also proves that the folder is there.
bool isEmptyFolder(const std::string& folder) {
    return std::filesystem::is_empty(folder);
}

// Asks mincore for one byte per memory page, whose lowest bit tells whether the page is resident.
// The length is rounded up: kPage + 4097 bytes cover 2306 pages of 4096. The address must start on
// a page boundary; if the call fails, the whole block is reported as resident, so a check for
// dropped memory fails rather than passes by accident.
size_t residentBytes(const void* data, size_t bytes) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((bytes + page - 1) / page);
    if (mincore(const_cast<void*>(data), bytes, resident.data()) != 0) return bytes;
    return page * size_t(std::count_if(resident.begin(), resident.end(),
                                       [](unsigned char r) { return r & 1; }));
}

// Each test gets its own cache folder and budget, and waits for the writes it started.
class PageSpill : public ::testing::Test {
public:
    void SetUp() override {
        root_ = FreshScratchFolder("spill-" + RunningTestName()).string();
        if (const char* cache = getenv("XDG_CACHE_HOME")) callerCache_ = cache;
        UseCache(root_ + "/cache");
        previousBudget_ = VelorinSetPageMemoryBudget(20 * kMiB);
    }
    void TearDown() override {
        VelorinWaitForPageWrites();
        VelorinSetPageMemoryBudget(previousBudget_);
        if (callerCache_)
            setenv("XDG_CACHE_HOME", callerCache_->c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }
    void UseCache(const std::string& cache) {
        cache_ = cache;
        pages_ = cache + "/velorin/pages";
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    }
    // Locked, every byte written and checked zero first; unlocked again.
    static HGLOBAL WrittenBlock(uint32_t flags, size_t bytes, unsigned char fill) {
        HGLOBAL h = GlobalAlloc(flags, bytes);
        if (!h) return nullptr;
        auto* p = static_cast<unsigned char*>(GlobalLock(h));
        if (flags & GMEM_ZEROINIT) {
            EXPECT_EQ(std::count(p, p + bytes, 0), std::ptrdiff_t(bytes));
        }
        std::memset(p, fill, bytes);
        GlobalUnlock(h);
        return h;
    }
    std::string root_, cache_, pages_;
    std::optional<std::string> callerCache_;
    size_t previousBudget_ = 0;
};

}  // namespace

TEST_F(PageSpill, BlocksPastTheBudgetAreFilesAndFreedRoomIsMemoryAgain) {
    HGLOBAL first = WrittenBlock(GMEM_MOVEABLE, kPage, 1);
    HGLOBAL second = WrittenBlock(GMEM_MOVEABLE, kPage, 2);
    HGLOBAL small = WrittenBlock(GMEM_MOVEABLE, 4096, 3);  // small blocks count for nothing
    HGLOBAL third = WrittenBlock(GMEM_MOVEABLE, kPage, 4);
    ASSERT_TRUE(first && second && small && third);
    EXPECT_EQ(mappingOf(GlobalLock(first)), "");
    EXPECT_EQ(mappingOf(GlobalLock(second)), "");
    const std::string spilled = mappingOf(GlobalLock(third));
    // rfind with position 0 tests for a prefix: the result is 0 only if the path starts with the
    // folder.
    EXPECT_EQ(spilled.rfind(pages_ + "/", 0), 0u) << spilled;
    EXPECT_NE(spilled.find("(deleted)"), std::string::npos) << "the file has no name";
    EXPECT_EQ(GlobalSize(third), kPage);
    for (HGLOBAL h : {first, second, third}) GlobalUnlock(h);

    // Private folders, and no file in them a name could reach.
    struct stat info {};
    ASSERT_EQ(stat(pages_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((cache_ + "/velorin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(isEmptyFolder(pages_));

    // Leaves only the second block, 9 MiB, counted in memory, as the third is in a file. The
    // fourth brings the sum to 18 MiB, within the 20.
    GlobalFree(first);
    HGLOBAL fourth = WrittenBlock(GMEM_MOVEABLE, kPage, 5);
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(mappingOf(GlobalLock(fourth)), "") << "the freed block's room is memory again";
    GlobalUnlock(fourth);
    EXPECT_EQ(static_cast<unsigned char*>(GlobalLock(third))[kPage - 1], 4);
    GlobalUnlock(third);

    for (HGLOBAL h : {second, small, third, fourth}) EXPECT_EQ(GlobalFree(h), nullptr);
    VelorinWaitForPageWrites();
    EXPECT_EQ(usesOf(pages_), 0) << "a freed block leaves no mapping and no open file";
    EXPECT_TRUE(isEmptyFolder(pages_));
}

// Pages of every size spill, not only the big ones: a long batch of 150-dpi pages must not
// fill the memory either. A block smaller than any page never counts.
TEST_F(PageSpill, PagesOfEverySizeSpillPastTheBudget) {
    // With a budget of one byte, any block that counts as a page is over it by itself, so each
    // case stands alone.
    VelorinSetPageMemoryBudget(1);
    struct Case {
        const char* name;
        size_t bytes;
        bool spills;
    };
    // The first two rows bracket the size from which a block counts: 4096 bytes do not, 65,536 do.
    const Case cases[] = {{"capability container", 4096, false},
                          {"bilevel page at 75 dpi", size_t(64) << 10, true},
                          {"grey page at 100 dpi", size_t(827) * 1170 + 1064, true},
                          {"colour page at 150 dpi", size_t(1240) * 3 * 1754 + 40, true},
                          {"colour page at 300 dpi", size_t(2480) * 3 * 3508 + 40, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HGLOBAL h = WrittenBlock(GMEM_MOVEABLE, c.bytes, 7);
        ASSERT_NE(h, nullptr);
        auto* p = static_cast<unsigned char*>(GlobalLock(h));
        const std::string mapping = mappingOf(p);
        EXPECT_EQ(mapping.rfind(pages_ + "/", 0) == 0, c.spills) << mapping;
        EXPECT_EQ(p[c.bytes - 1], 7);
        GlobalUnlock(h);
        EXPECT_EQ(GlobalFree(h), nullptr);
    }
    VelorinWaitForPageWrites();
    EXPECT_EQ(usesOf(pages_), 0);
}

TEST_F(PageSpill, SpilledBlocksAreZeroedAndKeepTheirBytesWhenWrittenOut) {
    VelorinSetPageMemoryBudget(1);  // every page spills
    // The first spilled block gets a fresh file; the later ones the mappings made ready
    // meanwhile. Each must read as zeros, with or without the flag, and keep what is written.
    std::vector<HGLOBAL> blocks;
    // The last size is a multiple of neither four nor the memory page, and a mapping of kPage
    // bytes cannot hold it.
    const size_t sizes[] = {kPage, kPage, kPage, kPage + 4097};
    for (size_t i = 0; i < std::size(sizes); ++i) {
        // Even blocks ask for zeroed memory and odd ones do not, yet the check below expects zeros
        // from both.
        HGLOBAL h = GlobalAlloc(i % 2 ? GMEM_MOVEABLE : GMEM_MOVEABLE | GMEM_ZEROINIT, sizes[i]);
        ASSERT_NE(h, nullptr);
        auto* p = static_cast<uint32_t*>(GlobalLock(h));
        EXPECT_NE(mappingOf(p).find(pages_), std::string::npos);
        EXPECT_EQ(std::count(p, p + sizes[i] / 4, 0u), std::ptrdiff_t(sizes[i] / 4)) << i;
        // The multiplier is odd, so no two words of a block are equal, and adding i sets the
        // blocks apart. In block 0, word 1 is 2654435761 and word 2 wraps to 1013904226. Bytes
        // that were shifted, swapped or lost therefore show.
        for (size_t k = 0; k < sizes[i] / 4; ++k) p[k] = uint32_t(k * 2654435761u + i);
        GlobalUnlock(h);
        blocks.push_back(h);
        VelorinWaitForPageWrites();
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(i);
        auto* p = static_cast<uint32_t*>(GlobalLock(blocks[i]));
        // Must come before the comparison loop, which reads every word and so brings the whole
        // block back into memory.
        EXPECT_LT(residentBytes(p, sizes[i]), sizes[i] / 4) << "written out and dropped";
        size_t wrong = 0;
        // Mismatches are summed and checked once; an expectation per word would run over two
        // million times for each block.
        for (size_t k = 0; k < sizes[i] / 4; ++k) wrong += p[k] != uint32_t(k * 2654435761u + i);
        EXPECT_EQ(wrong, 0u);
        // Written again after it went out: the new bytes hold through another round.
        p[7] = 0xFEEDu;
        GlobalUnlock(blocks[i]);
        VelorinWaitForPageWrites();
        EXPECT_EQ(static_cast<uint32_t*>(GlobalLock(blocks[i]))[7], 0xFEEDu);
        GlobalUnlock(blocks[i]);
    }
    for (HGLOBAL h : blocks) GlobalFree(h);
    VelorinWaitForPageWrites();
    EXPECT_EQ(usesOf(pages_), 0);
}

TEST_F(PageSpill, WithoutAPrivateFolderOrRoomOnDiskPagesStayInMemory) {
    VelorinSetPageMemoryBudget(1);
    struct Case {
        const char* name;
        // Receives the fixture itself, because a case may have to change the paths the checks
        // below rely on.
        std::function<void(PageSpill&)> prepare;
        bool spills;
    };
    const std::vector<Case> cases = {
        {"cache below a file",
         [](PageSpill& t) {
             // A regular file stands where a folder is needed, so nothing can be created beneath
             // it, not even by root. Permission bits would not stop root.
             std::ofstream(t.root_ + "/file") << "x";
             t.UseCache(t.root_ + "/file/cache");
         },
         false},
        {"pages folder is a link",
         [](PageSpill& t) {
             std::filesystem::create_directories(t.cache_ + "/velorin");
             std::filesystem::create_directories(t.root_ + "/elsewhere");
             // The link leads to a folder that is writable, so only a check for the link itself
             // keeps the page in memory.
             std::filesystem::create_directory_symlink(t.root_ + "/elsewhere", t.pages_);
         },
         false},
        {"pages folder open to everyone is closed",
         [](PageSpill& t) {
             std::filesystem::create_directories(t.pages_);
             // Set separately because the umask limits what create_directories grants. The loop
             // then expects 0700, so the folder must be narrowed before use.
             chmod(t.pages_.c_str(), 0777);
         },
         true},
        {"relative cache folder falls back to the home",
         [](PageSpill& t) {
             setenv("HOME", (t.root_ + "/home").c_str(), 1);
             setenv("XDG_CACHE_HOME", "relative/cache", 1);
             // UseCache recorded a path that no longer applies, so the expected one is set by
             // hand.
             t.pages_ = t.root_ + "/home/.cache/velorin/pages";
         },
         true},
    };
    // Copied into a string, since a pointer from getenv may not outlive the setenv on the same
    // variable.
    const std::string home = getenv("HOME") ? getenv("HOME") : "";
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A cache folder per case keeps one preparation from affecting the next. It must come
        // before prepare, which builds on cache_ and pages_.
        UseCache(root_ + "/case" + std::to_string(index++));
        c.prepare(*this);
        HGLOBAL h = WrittenBlock(GMEM_MOVEABLE | GMEM_ZEROINIT, kPage, 0x5A);
        ASSERT_NE(h, nullptr);
        auto* p = static_cast<unsigned char*>(GlobalLock(h));
        EXPECT_EQ(mappingOf(p).find(pages_) != std::string::npos, c.spills) << mappingOf(p);
        EXPECT_EQ(p[0] + p[kPage - 1], 2 * 0x5A);
        GlobalUnlock(h);
        if (c.spills) {
            struct stat info {};
            EXPECT_EQ(stat(pages_.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0700u);
        }
        GlobalFree(h);
        VelorinWaitForPageWrites();
        // Exists from the second case on, and must stay empty: nothing may be written through the
        // link.
        if (std::filesystem::exists(root_ + "/elsewhere")) {
            EXPECT_TRUE(isEmptyFolder(root_ + "/elsewhere"));
        }
    }
    setenv("HOME", home.c_str(), 1);

    // A disk without room for the whole block: refused when the file is made, never a fault
    // when the page is written.
    UseCache(root_ + "/full");
    // Growing a file past the limit raises SIGXFSZ, which ends the process by default. Ignored, it
    // leaves the call to fail with an error the allocation can handle.
    signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    // Only the soft limit drops, to 1 MiB against a block of 9, so the process may raise it again
    // afterwards.
    small.rlim_cur = kMiB;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    HGLOBAL h = WrittenBlock(GMEM_MOVEABLE | GMEM_ZEROINIT, kPage, 0x33);
    // Waiting before the limit is lifted makes any file work in the background meet it as well.
    VelorinWaitForPageWrites();
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, SIG_DFL);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mappingOf(GlobalLock(h)), "");
    EXPECT_EQ(static_cast<unsigned char*>(GlobalLock(h))[kPage - 1], 0x33);
    GlobalUnlock(h);
    GlobalUnlock(h);
    GlobalFree(h);
    EXPECT_TRUE(isEmptyFolder(pages_));
}

// A real full disk: a 4 MB file system of its own, mounted in a child's private namespace. A
// block that only looked reserved would kill the child with SIGBUS as it is written.
TEST_F(PageSpill, AFullDiskKeepsThePageInMemory) {
    const std::string disk = root_ + "/disk";
    std::filesystem::create_directories(disk);
    // A forked child has only the calling thread. A lock held by a worker at that moment would
    // stay locked in the child for good.
    VelorinWaitForPageWrites();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The first form needs privileges; the second gains them inside a new user namespace,
        // where the system allows that. Exit code 77 tells the parent to skip the test.
        if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(77);
        // Made private first, as a mount under a shared root would spread to the parent's
        // namespace.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=4m") != 0)
            _exit(77);
        setenv("XDG_CACHE_HOME", disk.c_str(), 1);
        VelorinSetPageMemoryBudget(1);
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kPage);
        if (!h) _exit(2);
        auto* p = static_cast<unsigned char*>(GlobalLock(h));
        // The 9 MiB block cannot fit the 4 MiB disk, so it must be in plain memory. The codes tell
        // the failures apart: 2 no block, 3 backed by a file, 4 bytes lost.
        if (mappingOf(p) != "") _exit(3);
        std::memset(p, 0x77, kPage);
        _exit(p[kPage - 1] == 0x77 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                : "exit " + std::to_string(WEXITSTATUS(status)));
}

TEST_F(PageSpill, AProcessThatDiesLeavesNothingInTheFolder) {
    VelorinWaitForPageWrites();  // no worker holds a lock the child would inherit
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set after the fork, so the parent's budget stays as it was.
        VelorinSetPageMemoryBudget(1);
        for (int i = 0; i < 3; ++i) {
            HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, kPage);
            if (!h || mappingOf(GlobalLock(h)).find(pages_) == std::string::npos) _exit(2);
        }
        // SIGKILL lets no cleanup run, so the folder can be empty only because the files never
        // kept a name in it.
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child could not spill: " << WEXITSTATUS(status);
    EXPECT_TRUE(isEmptyFolder(pages_));
}

// The budget from VELORIN_PAGE_MEMORY_MB, read once at start: this binary runs itself with it.
TEST(PageSpillEnvironment, BudgetComesFromTheEnvironment) {
    struct Case {
        const char* value;      // nullptr: unset
        long long expectedMiB;  // -1: the default, a part of physical memory
    };
    // Trailing text, an empty value and an unset variable all have to give the default; "12x" must
    // not be read as 12.
    const Case cases[] = {{"0", 0}, {"300", 300}, {"12x", -1}, {"", -1}, {nullptr, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (c.value)
                setenv("VELORIN_PAGE_MEMORY_MB", c.value, 1);
            else
                unsetenv("VELORIN_PAGE_MEMORY_MB");
            setenv("VELORIN_EXPECTED_BUDGET_MIB", std::to_string(c.expectedMiB).c_str(), 1);
            // Keeps the inner run's report out of this one's output; its result comes back through
            // the exit status alone.
            if (!freopen("/dev/null", "w", stdout)) _exit(126);
            // Since the budget is read once at start, changing the variable in a running process
            // would show nothing; the program has to be started afresh.
            execl("/proc/self/exe", "system_memory_test",
                  "--gtest_filter=PageSpillEnvironment.DISABLED_ChildSeesItsBudget",
                  "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
            // Reached only if execl fails, and then the parent's check for status 0 fails too.
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

// Runs only when the test above starts it by name; the prefix keeps it out of ordinary runs, where
// the expected value would be missing and atoll would get a null pointer.
TEST(PageSpillEnvironment, DISABLED_ChildSeesItsBudget) {
    const long long expected = std::atoll(getenv("VELORIN_EXPECTED_BUDGET_MIB"));
    // Setting a budget returns the one in force, which is how the value read at start is seen
    // here; 300 must appear as 314,572,800 bytes.
    const size_t budget = VelorinSetPageMemoryBudget(0);
    if (expected >= 0) {
        EXPECT_EQ(budget, size_t(expected) * kMiB);
    } else {
        // The default depends on the machine, so only its bounds are checked: above zero and at
        // most a quarter of physical memory.
        const size_t memory = size_t(sysconf(_SC_PHYS_PAGES)) * size_t(sysconf(_SC_PAGESIZE));
        EXPECT_GT(budget, 0u);
        EXPECT_LE(budget, memory / 4);
    }
}
