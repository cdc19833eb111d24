// A SANE device as a TWAIN source, against SANE's own test backend in a private configuration
// folder: listing, pages of every pixel type, feeder batches, cancelling, device errors,
// capabilities and the remembered window settings.
#include <gtest/gtest.h>

#include <cstring>

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "dsm/capability.h"
#include "dsm/sane/sane_progress_window.h"
#include "dsm/sane/sane_source.h"
#include "dsm/sane/sane_source_window.h"
#include "dsm/sane/sane_worker_process.h"
#include "dsm/scan_area.h"
#include "platform/gdi/gdi_types.h"
#include "platform/ui/dialogs.h"
#include "tests/sane_source_fixture.h"

namespace {

// Plays the TWAIN layer against a source over SANE's test backend and checks the pages, states,
// condition codes and messages that come back. A typical test opens the device, sets capabilities,
// enables the source, takes its "transfer ready" message, then alternates transfer() and
// endTransfer() until nothing is pending, and disables it. The source stands in state 7 once a
// page is delivered and back in 5 when the batch has ended. Device options such as slow reading
// are set straight on source_->Device() after open(), and timers act on the windows while
// transfer() is still waiting for the page.
QApplication& app() {
    return SaneTestApplication("sane_source_test");
}

// Takes over the handle of a finished transfer: it stays locked while the Dib lives and is freed
// with it. A handle given to a Dib must therefore not be freed again, and pointers from header(),
// table() or rowFromTop() end with the Dib. A failed transfer leaves a null handle, which has no
// header to read, so the tests check the return code first.
struct Dib {
    explicit Dib(HGLOBAL h) : handle(h), bytes(static_cast<const uint8_t*>(GlobalLock(h))) {}
    ~Dib() {
        GlobalUnlock(handle);
        GlobalFree(handle);
    }
    const BITMAPINFOHEADER& header() const {
        return *reinterpret_cast<const BITMAPINFOHEADER*>(bytes);
    }
    // The table follows the 40 bytes of BITMAPINFOHEADER directly.
    const RGBQUAD* table() const { return reinterpret_cast<const RGBQUAD*>(bytes + 40); }
    // Rows are padded to 4 bytes. A one-bit row of 1240 pixels gives (1240 + 31) / 32 = 39 whole
    // words, so 156 bytes for 155 bytes of pixels.
    int stride() const { return (header().biBitCount * header().biWidth + 31) / 32 * 4; }
    // The DIB is stored bottom row first, so row 0 from the top is the last one in memory. The
    // pixels start after the colour table: at 40 + 4 * 256 = 1064 for grey, at 40 for colour,
    // which has no table.
    const uint8_t* rowFromTop(int y) const {
        return bytes + 40 + 4 * header().biClrUsed +
               static_cast<size_t>(header().biHeight - 1 - y) * stride();
    }
    HGLOBAL handle;
    const uint8_t* bytes;
};

class SaneSourceTest : public SaneSourceFixture {
protected:
    void SetUp() override {
        // Qt wants the application object before a window or timer is made, so it comes ahead of
        // the fixture's own steps.
        app();
        SaneSourceFixture::SetUp();
    }

    // Opens the device with the grid as its picture, so that pages have known black and white
    // squares and two scans can be compared byte by byte. Settings for the device must be in the
    // file before this call, because the source takes them up when it opens. A failed ASSERT
    // leaves this helper, not the test that called it.
    void open(const std::string& name = "test:0") {
        const TW_UINT16 condition =
            openSource({name, "Noname", "frontend-tester", "virtual device"});
        ASSERT_TRUE(source_) << condition;
        ASSERT_TRUE(source_->Device().SetString("test-picture", "Grid"));
    }
};

TEST_F(SaneSourceTest, TestDevicesAreListedAsDistinctSources) {
    const std::vector<TSaneDeviceInfo> devices = SaneDevices();
    ASSERT_GE(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, "test:0");
    EXPECT_EQ(devices[1].name, "test:1");
    const TW_IDENTITY first = SaneSourceIdentity(devices[0]);
    const TW_IDENTITY second = SaneSourceIdentity(devices[1]);
    EXPECT_STREQ(first.Manufacturer, "Noname");
    EXPECT_STREQ(first.ProductFamily, "test:0");
    EXPECT_STREQ(second.ProductFamily, "test:1");
    // Same model: the name is the same, cut to the field, and the family keeps them apart.
    EXPECT_STREQ(first.ProductName, second.ProductName);
    // rfind from position 0 can match at the start only, so this is a prefix test; the field may
    // cut the rest of the name.
    EXPECT_EQ(std::string(first.ProductName).rfind("Noname frontend-tester", 0), 0u);
    const TW_UINT32 groups = first.SupportedGroups;  // packed: no reference to the field
    EXPECT_EQ(groups, DG_CONTROL | DG_IMAGE);
}

TEST_F(SaneSourceTest, EachPixelTypeGivesItsDib) {
    // The order matters: the grey page must come before the black and white one, which is checked
    // against the row kept from it.
    struct Case {
        TSanePixelType type;
        int bitCount;
        uint32_t colours;
    } cases[] = {{TSanePixelType::Rgb, 24, 0},
                 {TSanePixelType::Gray, 8, 256},
                 {TSanePixelType::BlackWhite, 1, 2}};
    std::vector<uint8_t> greyRow;  // the top row of the grey page, to check the 1-bit one
    for (const Case& c : cases) {
        open();
        ASSERT_EQ(setOne(ICAP_PIXELTYPE, TWTY_UINT16, static_cast<TW_UINT32>(c.type)),
                  TWRC_SUCCESS);
        ASSERT_EQ(setOne(ICAP_XRESOLUTION, TWTY_FIX32, Fix32FromDouble(150)), TWRC_SUCCESS);
        enableHidden();
        // The size is asked of the device once the source is enabled and its settings are applied;
        // the page must then have just these dimensions.
        SANE_Parameters expected{};
        ASSERT_EQ(source_->Device().Parameters(&expected), SANE_STATUS_GOOD);
        HGLOBAL handle;
        ASSERT_EQ(transfer(&handle), TWRC_XFERDONE) << static_cast<int>(c.type);
        EXPECT_EQ(source_->State(), 7);
        Dib dib(handle);
        const BITMAPINFOHEADER& h = dib.header();
        EXPECT_EQ(h.biBitCount, c.bitCount);
        EXPECT_EQ(h.biClrUsed, c.colours);
        EXPECT_EQ(h.biWidth, expected.pixels_per_line);
        EXPECT_EQ(h.biHeight, expected.lines);
        EXPECT_EQ(h.biWidth, 1240);  // A4 at 150 dpi
        EXPECT_EQ(h.biXPelsPerMeter, 5906);
        // The block holds the header, 4 bytes for each colour of the table and the padded rows,
        // with nothing left over.
        EXPECT_EQ(GlobalSize(handle),
                  40 + 4 * c.colours + static_cast<size_t>(dib.stride()) * h.biHeight);
        if (c.colours == 2) {
            // The sum is 0 only when all three parts are 0, and the AND below is 255 only when all
            // three are 255: entry 0 is pure black, entry 1 pure white.
            EXPECT_EQ(dib.table()[0].rgbRed + dib.table()[0].rgbGreen + dib.table()[0].rgbBlue, 0);
            EXPECT_EQ(dib.table()[1].rgbRed & dib.table()[1].rgbGreen & dib.table()[1].rgbBlue,
                      255);
        }
        if (c.type == TSanePixelType::Gray) {
            EXPECT_EQ(dib.table()[128].rgbRed, 128);
            greyRow.assign(dib.rowFromTop(5), dib.rowFromTop(5) + h.biWidth);
            // The row must cross both kinds of square. In a row of one shade the comparison with
            // the one-bit page would prove little.
            EXPECT_NE(std::count(greyRow.begin(), greyRow.end(), 0), 0);
            EXPECT_NE(std::count(greyRow.begin(), greyRow.end(), 255), 0);
        }
        if (c.type == TSanePixelType::BlackWhite) {
            // The grid's black squares are black in the DIB, through the table.
            ASSERT_EQ(greyRow.size(), static_cast<size_t>(h.biWidth));
            int mismatches = 0;
            for (int x = 0; x < h.biWidth; ++x) {
                // The leftmost pixel is the highest bit of its byte: x = 10 lies in byte 1,
                // shifted right by 7 - 2 = 5. The bit is then looked up in the table, so swapped
                // colours would show as mismatches.
                const int bit = (dib.rowFromTop(5)[x >> 3] >> (7 - (x & 7))) & 1;
                mismatches += dib.table()[bit].rgbRed != greyRow[x];
            }
            EXPECT_EQ(mismatches, 0);
        }
        EXPECT_EQ(endTransfer(), 0);  // a flatbed gives one page
        EXPECT_EQ(source_->State(), 5);
        disable();
        // openSource() opens the new source before it assigns it to source_, so without this reset
        // the next round would open test:0 while the old source still held it.
        source_.reset();
    }
    EXPECT_TRUE(messages_.empty());
}

// A page scanned with the device's options set by hand after the source applied its own.
std::vector<uint8_t> pageBytes(HGLOBAL handle, int* width = nullptr, int* height = nullptr) {
    // The Dib frees the handle on return, so the caller's copy of it is dead after this call.
    Dib dib(handle);
    if (width) *width = dib.header().biWidth;
    if (height) *height = dib.header().biHeight;
    // The bottom row of the picture is the first in memory. The copy therefore starts at the pixel
    // data and runs bottom to top, padding included.
    const uint8_t* pixels = dib.rowFromTop(dib.header().biHeight - 1);
    return std::vector<uint8_t>(pixels,
                                pixels + static_cast<size_t>(dib.stride()) * dib.header().biHeight);
}

TEST_F(SaneSourceTest, UnusualFramesGiveTheSamePage) {
    struct Case {
        const char* name;
        TSanePixelType type;
        const char* option;  // a bool option, or "depth" for 16-bit samples
    } cases[] = {
        {"16-bit grey", TSanePixelType::Gray, "depth"},
        {"three-pass colour", TSanePixelType::Rgb, "three-pass"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> pages[2];
        // Variant 0 is the plain scan and variant 1 the same page with the unusual option. Equal
        // bytes mean that 16-bit samples came down to 8 bits and the three passes were merged into
        // one colour page.
        for (int variant = 0; variant < 2; ++variant) {
            open();
            ASSERT_EQ(setOne(ICAP_PIXELTYPE, TWTY_UINT16, static_cast<TW_UINT32>(c.type)),
                      TWRC_SUCCESS);
            ASSERT_EQ(setOne(ICAP_XRESOLUTION, TWTY_FIX32, Fix32FromDouble(75)), TWRC_SUCCESS);
            enableHidden();
            // The option is set between enabling, when the source has applied its own settings,
            // and the transfer, which starts the reading.
            if (variant == 1) {
                const bool set = std::string(c.option) == "depth"
                                     ? source_->Device().SetNumber("depth", 16)
                                     : source_->Device().SetBool(c.option, true);
                ASSERT_TRUE(set) << c.name;
            }
            HGLOBAL handle;
            ASSERT_EQ(transfer(&handle), TWRC_XFERDONE) << c.name;
            pages[variant] = pageBytes(handle);
            EXPECT_EQ(endTransfer(), 0);
            disable();
            source_.reset();
        }
        // Two empty pages would be equal too, so this guards the comparison after it.
        EXPECT_FALSE(pages[0].empty());
        EXPECT_TRUE(pages[0] == pages[1]) << c.name;
    }
}

TEST_F(SaneSourceTest, PageOfUnknownHeightGrowsAsItComes) {
    open();
    ASSERT_EQ(setOne(ICAP_XRESOLUTION, TWTY_FIX32, Fix32FromDouble(75)), TWRC_SUCCESS);
    enableHidden();
    ASSERT_TRUE(source_->Device().SetBool("hand-scanner", true));
    SANE_Parameters before{};
    ASSERT_EQ(source_->Device().Parameters(&before), SANE_STATUS_GOOD);
    // In SANE a line count of -1 means that the height is not known until the page ends, so the
    // source cannot size the DIB beforehand.
    EXPECT_EQ(before.lines, -1);
    HGLOBAL handle;
    ASSERT_EQ(transfer(&handle), TWRC_XFERDONE);
    int width = 0, height = 0;
    const std::vector<uint8_t> bytes = pageBytes(handle, &width, &height);
    EXPECT_EQ(width, before.pixels_per_line);
    EXPECT_GT(height, 0);
    // pageBytes() sizes its copy from the DIB's header, so this compares the header's row length
    // with DibRowBytes(). No pixel type was set, and the page comes in colour by default.
    EXPECT_EQ(bytes.size(), static_cast<size_t>(DibRowBytes(TSanePixelType::Rgb, width)) * height);
}

TEST_F(SaneSourceTest, FeederBatchEndsWhenTheFeederIsEmpty) {
    TSaneScanSettings settings;
    settings.source = "Automatic Document Feeder";
    settings.pixelType = TSanePixelType::Gray;
    settings.resolution = 75;
    // The feeder is chosen through the settings file, which must be written before open() reads
    // it.
    ASSERT_TRUE(SaveSaneSettings(settingsFile_, "test:0", settings));
    open();
    enableHidden();
    int pages = 0;
    // 0xFFFF says that more pages may follow, their number unknown; it also starts the loop. The
    // tenth endTransfer() must already answer 0: the source finds the feeder empty there, before
    // an eleventh transfer could fail.
    for (TW_UINT16 pending = 0xFFFF; pending != 0; ++pages) {
        // Stops the test if the source keeps promising pages.
        ASSERT_LT(pages, 20);
        HGLOBAL handle;
        ASSERT_EQ(transfer(&handle), TWRC_XFERDONE) << pages;
        Dib dib(handle);
        EXPECT_EQ(dib.header().biBitCount, 8);
        pending = endTransfer();
        EXPECT_TRUE(pending == 0xFFFF || pending == 0) << pending;
    }
    EXPECT_EQ(pages, 10);  // what the backend's feeder holds
    EXPECT_EQ(source_->State(), 5);
    // A feeder that runs out after some pages is the normal end of a batch, so the operator is
    // told nothing. Empty at the very first page, it is an error, as
    // DeviceErrorsFailThePageWithTheirCondition shows.
    EXPECT_TRUE(messages_.empty());
}

TEST_F(SaneSourceTest, TransferCountLimitsTheBatch) {
    TSaneScanSettings settings;
    settings.source = "Automatic Document Feeder";
    settings.resolution = 75;
    ASSERT_TRUE(SaveSaneSettings(settingsFile_, "test:0", settings));
    open();
    ASSERT_EQ(setOne(CAP_XFERCOUNT, TWTY_INT16, 2), TWRC_SUCCESS);
    // A count of 0 is refused and leaves the 2 in force: the batch below ends after two sheets of
    // the ten.
    EXPECT_EQ(setOne(CAP_XFERCOUNT, TWTY_INT16, 0), TWRC_FAILURE);
    enableHidden();
    HGLOBAL handle;
    ASSERT_EQ(transfer(&handle), TWRC_XFERDONE);
    GlobalFree(handle);
    // One page is left, yet the answer is 0xFFFF and not 1: the count is a limit, and the feeder
    // may hold less.
    EXPECT_EQ(endTransfer(), 0xFFFF);
    ASSERT_EQ(transfer(&handle), TWRC_XFERDONE);
    GlobalFree(handle);
    EXPECT_EQ(endTransfer(), 0);
}

// Presses a button while the next page is read: "Отмена" of the progress window, or one the
// test names, once the progress window shows (the page is then surely under way).
class PressDuringRead {
public:
    // Polls until a visible progress window and the button are both there, then clicks once. It
    // works only while transfer() lets Qt run its timers. The timer's handler holds this object's
    // address, so the object must stay where it was made until the read is over.
    explicit PressDuringRead(std::function<QPushButton*()> button = {})
        : button_(std::move(button)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* window = qobject_cast<TSaneProgressWindow*>(w);
                if (!window || !window->isVisible()) continue;
                QPushButton* press =
                    button_ ? button_() : window->findChild<QPushButton*>("CancelButton");
                // A button that is not there yet is looked for again at the next tick.
                if (!press) continue;
                press->click();
                pressed = true;
                // Without the stop the next tick would click again, on a later page perhaps.
                timer_.stop();
            }
        });
        timer_.start(50);
    }
    // Tests check this, since a page that arrived before any click would otherwise look like a
    // press without effect.
    bool pressed = false;

private:
    std::function<QPushButton*()> button_;
    QTimer timer_;
};

// Feeder batches with slow pages, so that a press comes in the middle of one.
class SaneFeederTest : public SaneSourceTest {
protected:
    // The order is fixed: the settings go to the file before open() reads them, while the delay
    // options need the opened device.
    void openFeeder() {
        TSaneScanSettings settings;
        settings.source = "Automatic Document Feeder";
        settings.resolution = 75;
        ASSERT_TRUE(SaveSaneSettings(settingsFile_, "test:0", settings));
        open();
        ASSERT_TRUE(source_->Device().SetBool("read-delay", true));
        ASSERT_TRUE(source_->Device().SetNumber("read-delay-duration", 200000));
    }
    void takePage() {
        HGLOBAL handle;
        ASSERT_EQ(transfer(&handle), TWRC_XFERDONE);
        GlobalFree(handle);
    }
    // The batch started with "Сканировать" of the source's own window.
    void startFromTheWindow(TSaneSourceWindow** window) {
        openFeeder();
        // The first field asks for the source's window. The source then waits for the scan button,
        // whose click makes it post "transfer ready"; enableHidden() passes 0 and gets that
        // message without a click.
        TW_USERINTERFACE ui{1, 0, nullptr};
        ASSERT_EQ(source_->Entry(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
        *window = source_->Window();
        ASSERT_NE(*window, nullptr);
        (*window)->ScanButton()->click();
        ASSERT_EQ(takeSourceMessage(), MSG_XFERREADY);
    }
};

// "Отмена" on the second sheet: the first is kept, the second dropped, and the batch ends
// there, though the feeder still holds sheets.
TEST_F(SaneFeederTest, CancelEndsTheBatchAndKeepsTheSheetsBefore) {
    openFeeder();
    enableHidden();
    takePage();
    EXPECT_EQ(endTransfer(), 0xFFFF);
    // Made after the first page has been taken, so the click falls on the second.
    PressDuringRead cancel;
    HGLOBAL handle;
    EXPECT_EQ(transfer(&handle), TWRC_CANCEL);
    EXPECT_TRUE(cancel.pressed);
    EXPECT_EQ(handle, nullptr);
    // A cancelled page still leaves the source in state 7, as a delivered one does, so the layer
    // must end it with MSG_ENDXFER before the source goes back to 5.
    EXPECT_EQ(source_->State(), 7);
    ASSERT_EQ(endTransfer(), 0);
    EXPECT_EQ(source_->State(), 5);
    // Without a window the source asks to be closed; nothing more is transferred.
    EXPECT_EQ(takeSourceMessage(), MSG_CLOSEDSREQ);
    // In state 5 there is nothing to transfer, so the call is refused as out of sequence.
    EXPECT_EQ(transfer(&handle), TWRC_FAILURE);
    EXPECT_EQ(condition(), TWCC_SEQERROR);
    EXPECT_TRUE(messages_.empty());
}

// "Закрыть" of the source window while a sheet is read: that sheet arrives, no further one is
// fed, and the source then asks to be closed. The window stays usable under the progress
// window for it.
TEST_F(SaneFeederTest, ClosingTheWindowStopsTheBatchAfterThePage) {
    TSaneSourceWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(startFromTheWindow(&window));
    takePage();
    EXPECT_EQ(endTransfer(), 0xFFFF);
    bool sourceWindowUsable = false;
    PressDuringRead close([&] {
        // Asked while the progress window is up: no active modal widget means that the progress
        // window does not block the source's window.
        sourceWindowUsable = !QApplication::activeModalWidget();
        return window->CloseButton();
    });
    // Unlike a cancel, closing lets the page come through: takePage() expects TWRC_XFERDONE. Only
    // the count after it drops to 0.
    takePage();
    EXPECT_TRUE(close.pressed);
    EXPECT_TRUE(sourceWindowUsable);
    ASSERT_EQ(endTransfer(), 0);
    EXPECT_EQ(source_->State(), 5);
    EXPECT_EQ(takeSourceMessage(), MSG_CLOSEDSREQ);
    disable();
    EXPECT_TRUE(messages_.empty());
}

// A batch has one progress window from its first slow sheet to its end, kept above the
// scanner's window: not one made and thrown away for every sheet.
TEST_F(SaneFeederTest, OneProgressWindowServesTheWholeBatch) {
    TSaneSourceWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(startFromTheWindow(&window));
    // QPointer turns null when its window is deleted, which lets the end of the test see whether
    // the window is gone without touching freed memory.
    std::vector<QPointer<TSaneProgressWindow>> seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<TSaneProgressWindow*>(w);
                progress && progress->isVisible() && !progress->property("seen").toBool()) {
                // The mark sits on the window itself, so one window counts once however often the
                // timer fires. A new window made at the address of a deleted one has no mark and
                // would still be counted.
                progress->setProperty("seen", true);
                seen.emplace_back(progress);
            }
    });
    watch.start(20);
    takePage();
    EXPECT_EQ(endTransfer(), 0xFFFF);
    takePage();
    EXPECT_EQ(endTransfer(), 0xFFFF);
    takePage();
    watch.stop();
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_FALSE(seen[0].isNull());
    EXPECT_EQ(seen[0]->windowHandle()->transientParent(), window->windowHandle());
    // Still there between the sheets, gone with the batch.
    EXPECT_TRUE(seen[0]->isVisible());
    TW_PENDINGXFERS pending{};
    // The third page has not been ended: the reset drops it together with the sheets still
    // waiting. The progress window must be deleted by the time the call returns.
    ASSERT_EQ(source_->Entry(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
    EXPECT_TRUE(seen[0].isNull());
    disable();
}

TEST_F(SaneSourceTest, DeviceErrorsFailThePageWithTheirCondition) {
    struct Case {
        const char* status;
        TW_UINT16 condition;
        const char* words;
    } cases[] = {
        {"SANE_STATUS_JAMMED", TWCC_PAPERJAM, "застряла бумага"},
        {"SANE_STATUS_COVER_OPEN", TWCC_CHECKDEVICEONLINE, "Крышка сканера открыта"},
        {"SANE_STATUS_DEVICE_BUSY", TWCC_MAXCONNECTIONS, "Сканер занят"},
        {"SANE_STATUS_IO_ERROR", TWCC_CHECKDEVICEONLINE, "Связь со сканером прервалась"},
        {"SANE_STATUS_NO_MEM", TWCC_LOWMEMORY, "памяти"},
        {"SANE_STATUS_NO_DOCS", TWCC_NOMEDIA, "нет бумаги"},  // the feeder empty at the start
    };
    for (const Case& c : cases) {
        // The rounds share one fixture, so the message of the round before must go for the count
        // of 1 to hold.
        messages_.clear();
        open();
        // The test backend returns this status from its reads, so the device opens and enables
        // normally and the error comes with the page.
        ASSERT_TRUE(source_->Device().SetString("read-return-value", c.status));
        enableHidden();
        HGLOBAL handle;
        EXPECT_EQ(transfer(&handle), TWRC_FAILURE) << c.status;
        EXPECT_EQ(handle, nullptr);
        // A failed page leaves state 6, not the 7 of a page delivered or cancelled. There is no
        // transfer to end, so the batch is left with a reset.
        EXPECT_EQ(source_->State(), 6);
        EXPECT_EQ(condition(), c.condition) << c.status;
        ASSERT_EQ(messages_.size(), 1u) << c.status;
        EXPECT_TRUE(messages_[0].contains(QString::fromUtf8(c.words)))
            << messages_[0].toStdString();
        // The layer resets; with no window the source then asks to be closed.
        EXPECT_EQ(resetTransfers(), TWRC_SUCCESS);
        EXPECT_EQ(source_->State(), 5);
        EXPECT_EQ(takeSourceMessage(), MSG_CLOSEDSREQ);
        disable();
        source_.reset();
    }
}

TEST_F(SaneSourceTest, PixelTypeCapabilityFollowsTheDevice) {
    open();
    TW_CAPABILITY capability{ICAP_PIXELTYPE, TWON_ENUMERATION, nullptr};
    ASSERT_EQ(source_->Entry(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &capability), TWRC_SUCCESS);
    TCapabilityRequest values;
    ASSERT_EQ(ReadCapabilityRequest(capability, values), TWCC_SUCCESS);
    // The source allocates the container of an answer and the caller frees it; for MSG_SET the
    // caller makes the container and frees it as well.
    GlobalFree(capability.hContainer);
    EXPECT_EQ(values.conType, TWON_ENUMERATION);
    EXPECT_EQ(values.values, (std::vector<TW_UINT32>{TWPT_BW, TWPT_GRAY, TWPT_RGB}));

    // What the layer sends back when it restricts to black and white and colour.
    HGLOBAL narrowed =
        MakeEnumerationContainer(TWTY_UINT16, {TWPT_BW, TWPT_RGB}, 0xFFFFFFFF, 0xFFFFFFFF);
    capability = {ICAP_PIXELTYPE, TWON_ENUMERATION, narrowed};
    ASSERT_EQ(source_->Entry(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability), TWRC_SUCCESS);
    GlobalFree(narrowed);
    capability = {ICAP_PIXELTYPE, TWON_ONEVALUE, nullptr};
    ASSERT_EQ(source_->Entry(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &capability), TWRC_SUCCESS);
    ASSERT_EQ(ReadCapabilityRequest(capability, values), TWCC_SUCCESS);
    GlobalFree(capability.hContainer);
    EXPECT_EQ(values.values, (std::vector<TW_UINT32>{TWPT_BW, TWPT_RGB}));
    // The device can scan grey, but the list narrowed above now decides what may be chosen.
    EXPECT_EQ(setOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_GRAY), TWRC_FAILURE);
    EXPECT_EQ(condition(), TWCC_BADVALUE);

    ASSERT_EQ(setOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_BW), TWRC_SUCCESS);
    struct Read {
        TW_UINT16 cap;
        TW_UINT32 value;
    } reads[] = {{ICAP_PIXELTYPE, TWPT_BW},
                 {ICAP_BITDEPTH, 1},
                 {ICAP_UNITS, TWUN_INCHES},
                 {CAP_XFERCOUNT, 0xFFFFFFFF}};
    for (const Read& r : reads) {
        capability = {r.cap, TWON_ONEVALUE, nullptr};
        ASSERT_EQ(source_->Entry(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &capability),
                  TWRC_SUCCESS);
        ASSERT_EQ(ReadCapabilityRequest(capability, values), TWCC_SUCCESS);
        GlobalFree(capability.hContainer);
        // The transfer count is the 16-bit -1, "no limit", widened with its sign to 32 bits. The
        // bit depth of 1 follows from the black and white chosen above, which is why 8 is refused
        // below.
        EXPECT_EQ(values.values.front(), r.value) << r.cap;
    }
    EXPECT_EQ(setOne(ICAP_BITDEPTH, TWTY_UINT16, 8), TWRC_FAILURE);
    capability = {0x1234, TWON_ONEVALUE, nullptr};
    EXPECT_EQ(source_->Entry(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &capability), TWRC_FAILURE);
    EXPECT_EQ(condition(), TWCC_CAPUNSUPPORTED);
}

// The device's resolution range goes out as TW_RANGE and any value in it is taken; a part of
// its area (DAT_IMAGELAYOUT) is taken inside the area only, and a paper chosen after it is
// the whole of it.
TEST_F(SaneSourceTest, ResolutionRangeAndAPartOfTheArea) {
    open();
    TW_CAPABILITY capability{ICAP_XRESOLUTION, TWON_ONEVALUE, nullptr};
    ASSERT_EQ(source_->Entry(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &capability), TWRC_SUCCESS);
    ASSERT_EQ(capability.ConType, TWON_RANGE);
    TW_RANGE range{};
    // The exact size is checked first, so that the copy below cannot read past the block.
    ASSERT_EQ(GlobalSize(capability.hContainer), sizeof range);
    std::memcpy(&range, GlobalLock(capability.hContainer), sizeof range);
    GlobalUnlock(capability.hContainer);
    GlobalFree(capability.hContainer);
    EXPECT_EQ(range.ItemType, TWTY_FIX32);
    EXPECT_EQ(Fix32ToDouble(range.MinValue), 1);
    EXPECT_EQ(Fix32ToDouble(range.MaxValue), 1200);
    EXPECT_EQ(Fix32ToDouble(range.StepSize), 1);

    ASSERT_EQ(setOne(ICAP_XRESOLUTION, TWTY_FIX32, Fix32FromDouble(333)), TWRC_SUCCESS);
    EXPECT_EQ(source_->Settings().resolution, 333);
    // A value above the range is refused rather than moved to 1200, and 333 stays in force.
    EXPECT_EQ(setOne(ICAP_XRESOLUTION, TWTY_FIX32, Fix32FromDouble(5000)), TWRC_FAILURE);
    EXPECT_EQ(condition(), TWCC_BADVALUE);
    EXPECT_EQ(source_->Settings().resolution, 333);

    ASSERT_EQ(setOne(ICAP_UNITS, TWTY_UINT16, TWUN_CENTIMETERS), TWRC_SUCCESS);
    capability = {ICAP_PHYSICALWIDTH, TWON_ONEVALUE, nullptr};
    ASSERT_EQ(source_->Entry(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &capability),
              TWRC_SUCCESS);
    TCapabilityRequest width;
    ASSERT_EQ(ReadCapabilityRequest(capability, width), TWCC_SUCCESS);
    GlobalFree(capability.hContainer);
    EXPECT_NEAR(Fix32ToDouble(width.values.front()), 30.0, 0.01);  // the test device's 300 mm

    // Sends an area as a frame and reads the returned frame back as an area. Both conversions use
    // centimetres and 333 dpi and must match the units and resolution set on the source above, or
    // the numbers would mean other sizes.
    auto layout = [&](TW_UINT16 msg, const TScanArea& area) {
        TW_IMAGELAYOUT record{FrameFromScanArea(area, TWUN_CENTIMETERS, 333), 1, 1, 1};
        const TW_UINT16 rc = source_->Entry(DG_IMAGE, DAT_IMAGELAYOUT, msg, &record);
        return std::pair(rc, ScanAreaFromFrame(record.Frame, TWUN_CENTIMETERS, 333));
    };
    const TScanArea card{10, 20, 85.6, 54};
    EXPECT_EQ(layout(MSG_SET, card).first, TWRC_SUCCESS);
    const auto current = layout(MSG_GET, {}).second;
    ASSERT_TRUE(current);
    EXPECT_NEAR(current->x, 10, 0.01);
    EXPECT_NEAR(current->width, 85.6, 0.01);
    // 250 + 60 = 310 mm runs past the device's 300. This and the zero width below are refused
    // whole, and the card's area stays, as its height of 54 shows.
    EXPECT_EQ(layout(MSG_SET, {250, 0, 60, 10}).first, TWRC_FAILURE);
    EXPECT_EQ(condition(), TWCC_BADVALUE);
    EXPECT_EQ(layout(MSG_SET, {0, 0, 0, 10}).first, TWRC_FAILURE);
    ASSERT_TRUE(source_->Settings().area);
    EXPECT_NEAR(source_->Settings().area->height, 54, 0.01);

    ASSERT_EQ(setOne(ICAP_SUPPORTEDSIZES, TWTY_UINT16, TWSS_A5), TWRC_SUCCESS);
    // Paper and area exclude each other: choosing A5 clears the area, and the layout then answers
    // with the whole sheet.
    EXPECT_FALSE(source_->Settings().area);
    const auto paper = layout(MSG_GET, {}).second;
    ASSERT_TRUE(paper);
    EXPECT_NEAR(paper->width, 148, 0.01);
    EXPECT_NEAR(paper->height, 210, 0.01);
}

// The window lists the usual steps of a range, and the resolution asked for when it is another
// value of the range: the scan keeps it instead of the list's first.
TEST(SaneSourceWindow, ShowsTheResolutionAskedForFromTheRange) {
    SaneTestApplication("sane_source_test");
    TSaneOffer offer;
    offer.pixelTypes = {TSanePixelType::Gray};
    offer.resolutions = {75, 150, 300};
    offer.resolutionRange = TSaneOffer::TRange{1, 1200, 1};
    // 333 is within 1 to 1200 but not in the list, so it becomes a fourth entry. 150 is listed
    // already and adds none. 5000 is outside the range, so the list keeps its three entries and
    // falls back to the first, 75.
    struct Case {
        int asked;
        int shown;
        int entries;
    } cases[] = {{333, 333, 4}, {150, 150, 3}, {5000, 75, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        TSaneScanSettings settings;
        settings.resolution = c.asked;
        TSaneSourceWindow window(nullptr, "test", offer, offer.pixelTypes, settings);
        EXPECT_EQ(window.ResolutionBox()->count(), c.entries);
        EXPECT_EQ(window.Settings().resolution, c.shown);
    }
}

// Each capability answers in its own way: a count as its one value even to MSG_GET, a reset
// puts back what the source owns (units, transfer count, the pixel types) and leaves the rest.
TEST_F(SaneSourceTest, CapabilitiesAnswerDefaultsAndResets) {
    open();
    // These four values differ from the defaults, so an answer shows whether it came from the
    // current value or from the default.
    ASSERT_EQ(setOne(ICAP_UNITS, TWTY_UINT16, TWUN_CENTIMETERS), TWRC_SUCCESS);
    ASSERT_EQ(setOne(CAP_XFERCOUNT, TWTY_INT16, 2), TWRC_SUCCESS);
    ASSERT_EQ(setOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_BW), TWRC_SUCCESS);
    ASSERT_EQ(setOne(ICAP_SUPPORTEDSIZES, TWTY_UINT16, TWSS_A5), TWRC_SUCCESS);
    struct Case {
        TW_UINT16 cap;
        TW_UINT16 msg;
        TW_UINT16 conType;
        TW_UINT32 value;  // the one value, or the enumeration's current item
    };
    // The rows run in order on one open source, and a reset changes what later rows read. The last
    // row gets 24 bits because the reset before it brought colour back; after the black and white
    // set above it would be 1.
    const Case cases[] = {
        {CAP_XFERCOUNT, MSG_GET, TWON_ONEVALUE, 2},
        {CAP_XFERCOUNT, MSG_GETDEFAULT, TWON_ONEVALUE, 0xFFFFFFFF},
        {ICAP_UNITS, MSG_GET, TWON_ENUMERATION, TWUN_CENTIMETERS},
        {ICAP_UNITS, MSG_GETDEFAULT, TWON_ONEVALUE, TWUN_INCHES},
        {ICAP_SUPPORTEDSIZES, MSG_GETDEFAULT, TWON_ONEVALUE, TWSS_A4},
        {ICAP_SUPPORTEDSIZES, MSG_RESET, TWON_ONEVALUE, TWSS_A5},
        {ICAP_SUPPORTEDSIZES, MSG_GETCURRENT, TWON_ONEVALUE, TWSS_A5},
        {ICAP_UNITS, MSG_RESET, TWON_ONEVALUE, TWUN_INCHES},
        {ICAP_UNITS, MSG_GETCURRENT, TWON_ONEVALUE, TWUN_INCHES},
        {CAP_XFERCOUNT, MSG_RESET, TWON_ONEVALUE, 0xFFFFFFFF},
        {CAP_XFERCOUNT, MSG_GETCURRENT, TWON_ONEVALUE, 0xFFFFFFFF},
        {ICAP_PIXELTYPE, MSG_RESET, TWON_ONEVALUE, TWPT_RGB},
        {ICAP_BITDEPTH, MSG_GETCURRENT, TWON_ONEVALUE, 24},
    };
    for (const Case& c : cases) {
        TW_CAPABILITY capability{c.cap, TWON_ONEVALUE, nullptr};
        ASSERT_EQ(source_->Entry(DG_CONTROL, DAT_CAPABILITY, c.msg, &capability), TWRC_SUCCESS)
            << c.cap << " " << c.msg;
        TCapabilityRequest answer;
        ASSERT_EQ(ReadCapabilityRequest(capability, answer), TWCC_SUCCESS);
        GlobalFree(capability.hContainer);
        EXPECT_EQ(answer.conType, c.conType) << c.cap << " " << c.msg;
        // An enumeration names its current item by index; without an index the first item is
        // taken.
        const TW_UINT32 value = answer.conType == TWON_ENUMERATION
                                    ? answer.values[answer.currentIndex.value_or(0)]
                                    : answer.values.front();
        EXPECT_EQ(value, c.value) << c.cap << " " << c.msg;
    }
}

TEST_F(SaneSourceTest, WindowSettingsSurviveARestart) {
    open("test:1");
    TW_USERINTERFACE ui{1, 0, nullptr};
    ASSERT_EQ(source_->Entry(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    TSaneSourceWindow* window = source_->Window();
    ASSERT_NE(window, nullptr);
    // The window can lack a source box, so it is checked before use.
    ASSERT_NE(window->SourceBox(), nullptr);
    EXPECT_EQ(window->SizeBox()->currentData().toString(), "A4");
    EXPECT_EQ(window->ModeBox()->currentText(), "Цветной");
    EXPECT_EQ(window->ModeBox()->count(), 3);
    // The entry is found by its data, the SANE name, since the visible title is a Russian one.
    window->SourceBox()->setCurrentIndex(
        window->SourceBox()->findData("Automatic Document Feeder"));
    window->ModeBox()->setCurrentIndex(window->ModeBox()->findText("Оттенки серого"));
    window->ResolutionBox()->setCurrentIndex(window->ResolutionBox()->findData(150));
    window->SizeBox()->setCurrentIndex(window->SizeBox()->findData("A5"));
    window->ScanButton()->click();
    EXPECT_EQ(takeSourceMessage(), MSG_XFERREADY);
    HGLOBAL handle;
    ASSERT_EQ(transfer(&handle), TWRC_XFERDONE);
    {
        Dib dib(handle);
        EXPECT_EQ(dib.header().biBitCount, 8);
        EXPECT_EQ(dib.header().biWidth, 874);  // A5 at 150 dpi
    }
    TW_PENDINGXFERS pending{};
    // One sheet was taken; the reset gives up the rest of the feeder's batch, so the window is
    // idle when it is closed.
    ASSERT_EQ(source_->Entry(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
    // The click only asks the layer to close; the source stays enabled until disable().
    window->CloseButton()->click();
    EXPECT_EQ(takeSourceMessage(), MSG_CLOSEDSREQ);
    disable();
    source_.reset();

    // Another run of the program reads them from the file.
    const TSaneScanSettings stored = LoadSaneSettings(settingsFile_, "test:1");
    EXPECT_EQ(stored.source, "Automatic Document Feeder");
    EXPECT_EQ(stored.pixelType, TSanePixelType::Gray);
    EXPECT_EQ(stored.resolution, 150);
    EXPECT_EQ(stored.paper, "A5");
    EXPECT_EQ(LoadSaneSettings(settingsFile_, "test:0").paper, "A4");  // the other device's own
    open("test:1");
    EXPECT_EQ(source_->Settings(), stored);
    ASSERT_EQ(source_->Entry(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    EXPECT_EQ(source_->Window()->ModeBox()->currentText(), "Оттенки серого");
    EXPECT_EQ(source_->Window()->SizeBox()->currentData().toString(), "A5");
    disable();
}

// Takes "self" or a process number. A process that is gone gives an empty text.
std::string mappingsOf(const std::string& process) {
    std::stringstream text;
    text << std::ifstream("/proc/" + process + "/maps").rdbuf();
    return text.str();
}

// The driver runs in the worker process alone: while a page is read, nothing of SANE is mapped
// into the program's own process.
TEST_F(SaneSourceTest, DriverIsMappedOnlyInTheWorker) {
    open();
    ASSERT_EQ(setOne(ICAP_XRESOLUTION, TWTY_FIX32, Fix32FromDouble(75)), TWRC_SUCCESS);
    // The slowed reading gives the watcher's timer time to fire before the page is complete.
    ASSERT_TRUE(source_->Device().SetBool("read-delay", true));
    ASSERT_TRUE(source_->Device().SetNumber("read-delay-duration", 100000));
    enableHidden();
    std::string ours, worker;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        // Both maps are taken in one tick and once only, as soon as the worker has a process
        // number; 0 means there is none to look at.
        if (!ours.empty() || SaneWorkerProcessId() == 0) return;
        ours = mappingsOf("self");
        worker = mappingsOf(std::to_string(SaneWorkerProcessId()));
    });
    watcher.start(50);
    HGLOBAL handle;
    ASSERT_EQ(transfer(&handle), TWRC_XFERDONE);
    GlobalFree(handle);
    // An empty map would pass the check for "libsane" below without having shown anything.
    ASSERT_FALSE(ours.empty()) << "looked while the page was read";
    EXPECT_EQ(ours.find("libsane"), std::string::npos);
    EXPECT_NE(worker.find("libsane-test"), std::string::npos);
}

}  // namespace
