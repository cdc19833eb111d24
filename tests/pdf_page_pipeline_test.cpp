// Pages encoded on a pool of workers and placed in order: the file is byte for byte the one a
// single thread writes with AddBitmapImage, whatever the number of workers and whichever page
// finishes first; placed images past the memory budget wait in an unnamed file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pdf/pdf_compact_image.h"
#include "pdf/pdf_document.h"
#include "pdf/pdf_encoded_page.h"
#include "pdf/pdf_errors.h"
#include "pdf/pdf_page_pipeline.h"
#include "platform/gdi/bitmap.h"
#include "platform/jpeg/gdiplus.h"
#include "platform/streams/streams.h"
#include "platform/threads/usable_cores.h"
#include "platform/threads/work_pool.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr TDateTime kDate = 45000.25;

// The BGR of pixel (x, y) of the page of a seed.
using PixelOf = std::function<void(int x, int y, int seed, uint8_t* bgr)>;

// Pages big enough for strips (more than 512 rows), seeds repeated so some pages are
// identical and share one image; colour unless told otherwise.
std::vector<std::shared_ptr<TBitmap>> makePages(
    const std::vector<int>& seeds, const PixelOf& pixel = [](int x, int y, int seed, uint8_t* p) {
        p[0] = static_cast<uint8_t>(x * 7 + seed * 11);
        p[1] = static_cast<uint8_t>(y * 13 + seed * 3);
        p[2] = static_cast<uint8_t>((x ^ y) + seed * 5);
    }) {
    std::vector<std::shared_ptr<TBitmap>> pages;
    for (const int seed : seeds) {
        auto page = std::make_shared<TBitmap>();
        page->SetPixelFormat(pf24bit);
        page->SetSize(97, 700);
        for (int y = 0; y < page->Height(); ++y) {
            uint8_t* row = page->ScanLine(y);
            for (int x = 0; x < page->Width(); ++x) pixel(x, y, seed, row + 3 * x);
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

// Grey pages, and black-and-white ones for an odd seed, for the compact forms.
std::vector<std::shared_ptr<TBitmap>> makeCompactPages(const std::vector<int>& seeds) {
    return makePages(seeds, [](int x, int y, int seed, uint8_t* p) {
        const int level = (x * 3 + y + seed * 17) % 256;
        p[0] = p[1] = p[2] = uint8_t(seed % 2 ? (level < 128 ? 0 : 255) : level);
    });
}

void startDocument(TPdfDocument& document) {
    document.Info()->SetAuthor("Velorin.exe");
    document.Info()->SetCreationDate(kDate);
    document.SetPageFormat(0);
}

std::string saved(TPdfDocument& document) {
    TMemoryStream out;
    document.SaveToStream(out, kDate);
    return std::string(reinterpret_cast<const char*>(out.Memory()), std::size_t(out.Size()));
}

// The single-thread file: every page through AddBitmapImage (or AddCompactBitmapImage), one
// after the other.
std::string sequentialPdf(const std::vector<std::shared_ptr<TBitmap>>& pages,
                          const std::vector<int>& qualities, bool compact = false) {
    TPdfDocument document;
    startDocument(document);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        document.AddPage();
        document.JpegQuality = qualities[i];
        TBitmap copy;
        copy.Assign(*pages[i]);
        const std::string name =
            compact ? document.AddCompactBitmapImage(copy) : document.AddBitmapImage(copy);
        document.Canvas()->DrawXObject(0, 0, 595, 842, name);
    }
    return saved(document);
}

struct PipelineRun {
    std::string pdf;
    std::vector<int> placedOrder;
    std::size_t bytesMoved = 0;
};

// The same pages on a pool; the first pages take longest, so later ones finish first.
PipelineRun pipelinePdf(const std::vector<std::shared_ptr<TBitmap>>& pages,
                        const std::vector<int>& qualities, int workers,
                        std::size_t memoryBudget = TPdfPagePipeline::DefaultMemoryBudget,
                        bool compact = false) {
    TWorkPool pool(workers);
    TPdfDocument document;
    startDocument(document);
    PipelineRun run;
    {
        TPdfPagePipeline pipeline(document, pool);
        pipeline.SetMemoryBudget(memoryBudget);
        pipeline.SetPlacedPage(
            [&](int index, const TEncodedJpegPage&) { run.placedOrder.push_back(index + 1); });
        for (std::size_t i = 0; i < pages.size(); ++i) {
            document.JpegQuality = qualities[i];
            const auto delay = std::chrono::milliseconds(5 * int(pages.size() - i));
            std::shared_ptr<TBitmap> page = pages[i];
            pipeline.Add([page, delay, compact](const TJpegPageSettings& settings,
                                                TEncodedJpegPage& out) {
                std::this_thread::sleep_for(delay);
                TBitmap copy;
                copy.Assign(*page);
                out = compact ? EncodeCompactPage(copy, settings) : EncodeJpegPage(copy, settings);
                return true;
            });
        }
        pipeline.Finish();
        run.bytesMoved = pipeline.BytesMoved();
        run.pdf = saved(document);
    }
    return run;
}

class PdfPagePipeline : public ::testing::Test {
protected:
    void SetUp() override { GdiplusStartupLayer(); }
    void TearDown() override { GdiplusShutdownLayer(); }
};

TEST_F(PdfPagePipeline, OneWorkerOrManyWriteTheSingleThreadFile) {
    const std::vector<int> seeds = {1, 2, 1, 3, 4, 2, 5, 6};
    const std::vector<int> qualities = {85, 85, 85, 40, 85, 85, 100, 5};
    const auto pages = makePages(seeds);
    const std::string reference = sequentialPdf(pages, qualities);
    for (const int workers : {1, 3, 8}) {
        SCOPED_TRACE("workers " + std::to_string(workers));
        const PipelineRun run = pipelinePdf(pages, qualities, workers);
        EXPECT_TRUE(run.pdf == reference) << "the file differs from the single-thread one";
        EXPECT_EQ(run.placedOrder, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(run.bytesMoved, 0u);
    }
}

// The same for compact pages: grey, black and white and colour pages mixed, some identical.
TEST_F(PdfPagePipeline, CompactPagesOnOneWorkerOrManyWriteTheSingleThreadFile) {
    auto pages = makeCompactPages({1, 2, 1, 4, 3, 2});
    const auto colour = makePages({5});
    pages.insert(pages.begin() + 3, colour.front());
    const std::vector<int> qualities = {85, 85, 85, 85, 40, 85, 100};
    const std::string reference = sequentialPdf(pages, qualities, true);
    ASSERT_NE(reference.find("/BitsPerComponent 1"), std::string::npos);
    ASSERT_NE(reference.find("/DeviceGray"), std::string::npos);
    for (const int workers : {1, 3, 8}) {
        SCOPED_TRACE("workers " + std::to_string(workers));
        const PipelineRun run =
            pipelinePdf(pages, qualities, workers, TPdfPagePipeline::DefaultMemoryBudget, true);
        EXPECT_TRUE(run.pdf == reference) << "the file differs from the single-thread one";
        EXPECT_EQ(run.placedOrder, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    }
}

TEST_F(PdfPagePipeline, ImagesPastTheBudgetWaitInAFileAndComeBackWhole) {
    const std::string cache = (ScratchRoot() / "cache").string();
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const std::vector<int> seeds = {1, 2, 3, 1, 4};
    const std::vector<int> qualities(seeds.size(), 85);
    const auto pages = makePages(seeds);
    const std::string reference = sequentialPdf(pages, qualities);
    const PipelineRun run = pipelinePdf(pages, qualities, 4, /*memoryBudget=*/0);
    EXPECT_GT(run.bytesMoved, 0u);
    EXPECT_TRUE(run.pdf == reference) << "the file differs once its images went to the file";
}

TEST_F(PdfPagePipeline, APageThatFailsIsRaisedAtItsTurnAndLaterPagesAreWaitedFor) {
    TWorkPool pool(4);
    TPdfDocument document;
    startDocument(document);
    document.JpegQuality = 85;
    const auto pages = makePages({1, 2, 3, 4});
    int placed = 0;
    bool laterPageRan = false;
    {
        TPdfPagePipeline pipeline(document, pool);
        pipeline.SetPlacedPage([&](int, const TEncodedJpegPage&) { ++placed; });
        auto encode = [](std::shared_ptr<TBitmap> page) {
            return [page](const TJpegPageSettings& settings, TEncodedJpegPage& out) {
                TBitmap copy;
                copy.Assign(*page);
                out = EncodeJpegPage(copy, settings);
                return true;
            };
        };
        pipeline.Add(encode(pages[0]));
        // Page two fails only once every page is handed over, so the failure comes at Finish.
        std::promise<void> allAdded;
        std::shared_future<void> gate = allAdded.get_future().share();
        pipeline.Add([gate](const TJpegPageSettings&, TEncodedJpegPage&) -> bool {
            gate.wait();
            throw std::runtime_error("page two failed");
        });
        pipeline.Add([](const TJpegPageSettings&, TEncodedJpegPage&) { return false; });
        pipeline.Add([&](const TJpegPageSettings&, TEncodedJpegPage&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            laterPageRan = true;
            return false;
        });
        allAdded.set_value();
        EXPECT_THROW(pipeline.Finish(), std::runtime_error);
        EXPECT_EQ(pipeline.PagesPlaced(), 1);
    }
    // The pipeline's end waited for the job still running.
    EXPECT_TRUE(laterPageRan);
    EXPECT_EQ(placed, 1);
}

// Pages done after a slow first page wait for it in page order, but they leave their workers
// free: later pages start meanwhile instead of waiting with them for the first.
TEST_F(PdfPagePipeline, PagesDoneBehindASlowOneLeaveTheirWorkersFree) {
    TWorkPool pool(2);
    TPdfDocument document;
    startDocument(document);
    document.JpegQuality = 85;
    // Past the two workers and the one page waiting for them, within the pages done that may
    // wait for their turn.
    constexpr int kPages = 6;
    std::promise<void> lastStarted;
    std::shared_future<void> last = lastStarted.get_future().share();
    TPdfPagePipeline pipeline(document, pool);
    bool lastStartedBeforeTheFirstEnded = false;
    pipeline.Add([&](const TJpegPageSettings&, TEncodedJpegPage&) {
        lastStartedBeforeTheFirstEnded =
            last.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        return false;
    });
    for (int page = 2; page <= kPages; ++page) {
        pipeline.Add([&, page](const TJpegPageSettings&, TEncodedJpegPage&) {
            if (page == kPages) lastStarted.set_value();
            return false;
        });
    }
    pipeline.Finish();
    EXPECT_TRUE(lastStartedBeforeTheFirstEnded);
}

// A DIB's bottom-up rows give the bytes and fingerprint of the bitmap painted from them.
TEST_F(PdfPagePipeline, BottomUpRowsEncodeAsTheirBitmap) {
    const auto pages = makePages({7});
    const TBitmap& page = *pages[0];
    const int width = page.Width(), height = page.Height();
    const std::ptrdiff_t stride = (std::ptrdiff_t(width) * 3 + 3) & ~std::ptrdiff_t(3);
    std::vector<uint8_t> dibRows(std::size_t(stride) * std::size_t(height), 0xEE);
    for (int y = 0; y < height; ++y)
        std::copy_n(page.ScanLine(y), width * 3, dibRows.data() + (height - 1 - y) * stride);
    TJpegPageSettings settings;
    settings.quality = 85;
    for (const int threads : {1, 0}) {
        settings.encoderThreads = threads;
        TBitmap copy;
        copy.Assign(page);
        const TEncodedJpegPage fromBitmap = EncodeJpegPage(copy, settings);
        const TEncodedJpegPage fromRows = EncodeJpegRows(dibRows.data() + (height - 1) * stride,
                                                         -stride, width, height, settings);
        ASSERT_TRUE(fromBitmap.encoded && fromRows.encoded);
        EXPECT_TRUE(fromRows.jpeg == fromBitmap.jpeg) << "threads " << threads;
        EXPECT_TRUE(fromRows.fingerprint == fromBitmap.fingerprint);
    }
}

TEST(UsableCores, CpuMaxQuotaRoundsUpAndMaxMeansNoLimit) {
    struct Case {
        const char* text;
        int cores;
    };
    for (const Case& c :
         {Case{"max 100000", 0}, Case{"200000 100000", 2}, Case{"150000 100000", 2},
          Case{"50000 100000", 1}, Case{"", 0}, Case{"garbage", 0}, Case{"-1 100000", 0}}) {
        EXPECT_EQ(CoresOfCpuMax(c.text), c.cores) << c.text;
    }
    setenv("VELORIN_WORKERS", "3", 1);
    EXPECT_EQ(UsableCores(), 3);
    setenv("VELORIN_WORKERS", "0", 1);
    EXPECT_GE(UsableCores(), 1);
    unsetenv("VELORIN_WORKERS");
}

}  // namespace

// A page of no pixels is refused by every way a page reaches the document, never stored as an
// empty image that passes for the operator's page.
TEST_F(PdfPagePipeline, APageOfNoPixelsIsRefusedWhicheverWayItComes) {
    TJpegPageSettings settings;
    settings.quality = 85;
    const uint8_t row[3] = {};
    for (const auto& [width, height] : {std::pair{0, 0}, std::pair{4, 0}, std::pair{0, 2}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        TBitmap page;
        page.SetPixelFormat(pf24bit);
        page.SetSize(width, height);
        EXPECT_THROW(EncodeJpegPage(page, settings), EPdfEmptyPage);
        EXPECT_THROW(EncodeJpegRows(row, 3, width, height, settings), EPdfEmptyPage);
        EXPECT_THROW(EncodeCompactPage(page, settings), EPdfEmptyPage);
        TPdfDocument document;
        document.JpegQuality = 85;
        EXPECT_THROW(document.AddBitmapImage(&page), EPdfEmptyPage);
        document.JpegQuality = 0;
        EXPECT_THROW(document.AddBitmapImage(&page), EPdfEmptyPage);
        EXPECT_EQ(document.XObjectList().ItemCount(), 0);
    }
}
