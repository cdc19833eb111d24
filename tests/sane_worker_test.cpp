// A SANE source whose driver hangs or crashes, through the worker process, against the fake
// SANE library of tests/support: each fault ends within its limit with the operator's message,
// the pages delivered before it stay good, and the next scan in the same process works with a
// fresh worker.
#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>

#include "dsm/sane/sane_worker_process.h"
#include "platform/gdi/gdi_types.h"
#include "tests/sane_source_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

const TSaneDeviceInfo kFake{"fake:0", "Velorin", "Fault injector", "virtual device"};

class SaneWorkerTest : public SaneSourceFixture {
protected:
    void SetUp() override {
        SaneTestApplication("sane_worker_test");
        SaneSourceFixture::SetUp();
    }
    void TearDown() override {
        SaneSourceFixture::TearDown();
        unsetenv("VELORIN_FAKE_SANE");
    }

    // Scans a batch from the source as the layer does, keeping every page delivered; the
    // source is closed at the end. Grey pages from the feeder or the flatbed.
    std::vector<HGLOBAL> scanBatch(bool feeder) {
        TSaneScanSettings settings;
        settings.source = feeder ? "Automatic Document Feeder" : "Flatbed";
        settings.pixelType = TSanePixelType::Gray;
        settings.resolution = 75;
        EXPECT_TRUE(SaveSaneSettings(settingsFile_, kFake.name, settings));
        std::vector<HGLOBAL> pages;
        if (openSource(kFake) != TWCC_SUCCESS) return pages;
        enableHidden();
        for (TW_UINT16 pending = 0xFFFF; pending != 0 && pages.size() < 20;) {
            HGLOBAL dib = nullptr;
            if (transfer(&dib) != TWRC_XFERDONE) {
                EXPECT_EQ(resetTransfers(), TWRC_SUCCESS);
                break;
            }
            pages.push_back(dib);
            pending = endTransfer();
        }
        disable();
        source_.reset();
        return pages;
    }
};

// The page's number, which the fake library writes into every byte of it.
int pageNumber(HGLOBAL dib) {
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(dib));
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(bytes);
    const int value = bytes[header->biSize + 4 * header->biClrUsed];
    const bool whole = header->biWidth == 40 && header->biHeight == 30;
    GlobalUnlock(dib);
    return whole ? value / 10 : -1;
}

TEST_F(SaneWorkerTest, HungOrCrashedDriverCostsOnlyTheWorker) {
    setenv("VELORIN_SANE_TIMEOUT", "1", 1);
    const char* hung = "Сканер не отвечает";
    const char* crashed = "Драйвер сканера завершился с ошибкой";
    struct Case {
        const char* faults;
        bool feeder;
        int pagesKept;
        const char* message;
        double seconds;  // the limit that ends it, and a little more
    } cases[] = {
        // The read timeout of one second, then a second for the cancel to work.
        {"hang=read;page=2", true, 1, hung, 2 + 2},
        {"crash=read;page=2", true, 1, crashed, 2},
        // Cancelling and closing have five seconds.
        {"hang=cancel;page=1", false, 1, hung, 5 + 2},
        {"hang=close", false, 1, hung, 5 + 2},
        {"crash=open", false, 0, crashed, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        messages_.clear();
        setenv("VELORIN_FAKE_SANE", c.faults, 1);
        // A new connection: the worker that reads the faults starts with it.
        SaneDisconnect();
        SaneConnect();
        const Clock::time_point start = Clock::now();
        const std::vector<HGLOBAL> pages = scanBatch(c.feeder);
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_LT(took, c.seconds);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_TRUE(messages_[0].startsWith(QString::fromUtf8(c.message)))
            << messages_[0].toStdString();
        ASSERT_EQ(pages.size(), static_cast<size_t>(c.pagesKept));
        for (size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pageNumber(pages[i]), static_cast<int>(i + 1));
            GlobalFree(pages[i]);
        }

        // The next scan in this process gets a worker of its own.
        unsetenv("VELORIN_FAKE_SANE");
        messages_.clear();
        const std::vector<HGLOBAL> next = scanBatch(true);
        EXPECT_EQ(next.size(), 3u);
        for (HGLOBAL dib : next) GlobalFree(dib);
        EXPECT_TRUE(messages_.empty()) << messages_.front().toStdString();
    }
    unsetenv("VELORIN_SANE_TIMEOUT");
}

}  // namespace
