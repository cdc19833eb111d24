// The preview of a SANE source's window, against SANE's own test backend in a private
// configuration folder: the settings it takes, the picture and its paper frame, and a preview
// that is cancelled or fails, none of which reaches the application.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "dsm/sane/sane_preview.h"
#include "dsm/sane/sane_progress_window.h"
#include "dsm/sane/sane_source.h"
#include "dsm/sane/sane_source_window.h"
#include "platform/gdi/gdi_types.h"
#include "platform/ui/dialogs.h"
#include "tests/sane_test_backend.h"

namespace fs = std::filesystem;

namespace {

// Tests the preview in two layers. The rule tests call the functions for resolution, paper frame
// and DIB conversion with fixed numbers and need no device. The fixture tests open a TSaneSource
// on test:0, press the window's buttons and then look at the picture, at the device's options and
// at the messages posted to the source. Settings must be saved before the source is opened, since
// the window starts from them. A posted message is taken off the queue and handed back to the
// source by the test, which plays the application's part.
QApplication& app() {
    return SaneTestApplication("sane_preview_test");
}

// A packed bottom-up DIB of the given rows, top row first, each already padded.
HGLOBAL makeDib(int width, int bits, const std::vector<RGBQUAD>& table,
                const std::vector<std::vector<uint8_t>>& rowsFromTop) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    // A positive height marks the rows as bottom-up, which is why they are appended in reverse
    // below.
    h.biHeight = static_cast<int32_t>(rowsFromTop.size());
    h.biPlanes = 1;
    h.biBitCount = static_cast<uint16_t>(bits);
    h.biClrUsed = static_cast<uint32_t>(table.size());
    h.biXPelsPerMeter = h.biYPelsPerMeter = PelsPerMeter(75);
    std::vector<uint8_t> bytes(sizeof h);
    std::memcpy(bytes.data(), &h, sizeof h);
    // In memory a table entry is blue, green, red, reserved.
    for (const RGBQUAD& q : table)
        bytes.insert(bytes.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, q.rgbReserved});
    for (auto row = rowsFromTop.rbegin(); row != rowsFromTop.rend(); ++row)
        bytes.insert(bytes.end(), row->begin(), row->end());
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(dib), bytes.data(), bytes.size());
    GlobalUnlock(dib);
    return dib;
}

TEST(SanePreviewRules, ResolutionIsTheLowestOfferedFromFiftyUp) {
    struct Case {
        std::vector<int> offered;
        int expected;
    } cases[] = {
        {{75, 100, 150, 300, 600}, 75},
        {{30, 60, 150}, 60},
        {{50, 75}, 50},
        {{10, 25}, 10},  // nothing from 50 up: the lowest there is
        {{}, 0},
    };
    // The limit itself counts, so {50, 75} gives 50, while 30 is passed over for 60. With nothing
    // offered the answer is 0.
    for (const Case& c : cases) EXPECT_EQ(SanePreviewResolution(c.offered), c.expected);

    TSaneOffer offer;
    offer.sources = {"Flatbed", "Automatic Document Feeder"};
    offer.pixelTypes = {TSanePixelType::BlackWhite, TSanePixelType::Gray};
    offer.resolutions = {75, 150, 300};
    const TSaneScanSettings chosen{"Flatbed", TSanePixelType::Gray, 300, "A5"};
    // Source and pixel type stay as chosen. The resolution drops to the lowest suitable one and
    // the paper becomes "Max", so that the whole area is seen.
    const TSaneScanSettings expected{"Flatbed", TSanePixelType::Gray, 75, "Max"};
    EXPECT_EQ(SanePreviewSettings(chosen, offer), expected);
    // The chosen values are fitted to the offer as a scan would fit them.
    const TSaneScanSettings unknown{"Film", TSanePixelType::Rgb, 300, "A4"};
    EXPECT_EQ(SanePreviewSettings(unknown, offer),
              (TSaneScanSettings{"Flatbed", TSanePixelType::Gray, 75, "Max"}));
    offer.resolutions.clear();
    // With no list to pick from, the chosen resolution is kept.
    EXPECT_EQ(SanePreviewSettings(chosen, offer).resolution, 300);

    EXPECT_TRUE(SanePreviewPossible({"Flatbed", TSanePixelType::Gray, 300, "A4"}));
    // A device that names no source can be previewed. Feeders cannot, as a look would pull a sheet
    // through.
    EXPECT_TRUE(SanePreviewPossible({"", TSanePixelType::Gray, 300, "A4"}));
    EXPECT_FALSE(
        SanePreviewPossible({"Automatic Document Feeder", TSanePixelType::Gray, 75, "A4"}));
    EXPECT_FALSE(SanePreviewPossible({"ADF Duplex", TSanePixelType::Gray, 75, "A4"}));
}

TEST(SanePreviewRules, PaperFrameLiesAtTheAreaCornerCutToTheArea) {
    struct Case {
        const char* paper;
        QSize picture;
        int dpi;
        QRect expected;
    } cases[] = {
        {"A4", {886, 886}, 75, {0, 0, 620, 877}},
        {"A5", {886, 886}, 75, {0, 0, 437, 620}},
        {"Max", {886, 886}, 75, {0, 0, 886, 886}},
        {"Legal",
         {620, 877},
         75,
         {0, 0, 620, 877}},  // longer than the area: cut as the device does
        {"A4", {1240, 1754}, 150, {0, 0, 1240, 1754}},
        {"A4", {886, 886}, 0, {0, 0, 886, 886}},  // no resolution known: the whole picture
        {"A4", {0, 0}, 75, {}},
    };
    // The frame is the paper in pixels, cut to the picture. A4 at 75 dpi is 210 * 75 / 25.4 = 620
    // by 297 * 75 / 25.4 = 877. Legal would be 1050 high and is cut to the 877 there are.
    for (const Case& c : cases)
        EXPECT_EQ(SanePaperFrame(PaperSizeByKey(c.paper), c.picture, c.dpi), c.expected)
            << c.paper << " " << c.picture.width();

    // The picture is scaled to the tighter side and centred on the other: 886 by 886 becomes 210
    // by 210, and (297 - 210) / 2 = 43.5 is cut to 43.
    EXPECT_EQ(SaneFitInto({886, 886}, {210, 297}), QRect(0, 43, 210, 210));
    // Small pictures are enlarged as well: 100 by 50 grows to 300 by 150, with 75 left above and
    // below.
    EXPECT_EQ(SaneFitInto({100, 50}, {300, 300}), QRect(0, 75, 300, 150));
    EXPECT_EQ(SaneFitInto({100, 50}, {0, 300}), QRect());
}

TEST(SanePreviewRules, DibsBecomePicturesTopRowFirst) {
    // 24-bit: red then blue on top, white then black below; rows padded to 8 bytes.
    HGLOBAL colour =
        makeDib(2, 24, {}, {{0, 0, 255, 255, 0, 0, 0, 0}, {255, 255, 255, 0, 0, 0, 0, 0}});
    // 8-bit through its grey table, 1-bit through its black and white table.
    std::vector<RGBQUAD> grey(256);
    for (int i = 0; i < 256; ++i)
        grey[i] =
            RGBQUAD{static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
    HGLOBAL grey8 = makeDib(3, 8, grey, {{10, 20, 30, 0}, {200, 210, 220, 0}});
    // In the upper row just pixels 0 and 9 are white. Pixel 9 lies in the second byte, so the
    // right corner checks that the bits are read across bytes.
    HGLOBAL mono = makeDib(10, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}},
                           {{0b1000'0000, 0b0100'0000, 0, 0}, {0xFF, 0xFF, 0, 0}});
    struct Case {
        const char* name;
        HGLOBAL dib;
        QSize size;
        QRgb topLeft, topRight, bottomLeft;
    } cases[] = {
        {"colour", colour, {2, 2}, qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)},
        {"grey", grey8, {3, 2}, qRgb(10, 10, 10), qRgb(30, 30, 30), qRgb(200, 200, 200)},
        {"black and white",
         mono,
         {10, 2},
         qRgb(255, 255, 255),
         qRgb(255, 255, 255),
         qRgb(255, 255, 255)},
    };
    // The corners differ between top and bottom or left and right in the colour and grey cases, so
    // a flipped or mirrored picture would fail.
    for (const Case& c : cases) {
        const QImage image = SaneDibToImage(c.dib);
        ASSERT_FALSE(image.isNull()) << c.name;
        EXPECT_EQ(image.size(), c.size) << c.name;
        EXPECT_EQ(image.pixel(0, 0), c.topLeft) << c.name;
        EXPECT_EQ(image.pixel(c.size.width() - 1, 0), c.topRight) << c.name;
        EXPECT_EQ(image.pixel(0, 1), c.bottomLeft) << c.name;
        EXPECT_EQ(image.dotsPerMeterX(), PelsPerMeter(75)) << c.name;
    }
    // The fourth corner of the colour picture, and below it a black pixel next to a white one in
    // the same byte.
    EXPECT_EQ(SaneDibToImage(colour).pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(SaneDibToImage(mono).pixel(1, 0), qRgb(0, 0, 0));
    for (HGLOBAL dib : {colour, grey8, mono}) GlobalFree(dib);

    // Blocks that are no DIB of ours give no picture rather than reads past their end.
    HGLOBAL truncated = GlobalAlloc(GMEM_MOVEABLE, 40 + 4);
    // The header promises two rows of 8 bytes, 40 + 16 = 56 in all, but the block has 44.
    BITMAPINFOHEADER h{40, 2, 2, 1, 24, 0, 0, 0, 0, 0, 0};
    std::memcpy(GlobalLock(truncated), &h, sizeof h);
    GlobalUnlock(truncated);
    EXPECT_TRUE(SaneDibToImage(truncated).isNull());
    GlobalFree(truncated);
    // Two 16-bit pixels fill the 4-byte row exactly, so the size is right and it is the depth that
    // is refused.
    HGLOBAL odd = makeDib(2, 16, {}, {{0, 0, 0, 0}});
    EXPECT_TRUE(SaneDibToImage(odd).isNull());
    GlobalFree(odd);
    EXPECT_TRUE(SaneDibToImage(nullptr).isNull());
}

// Keeps a SANE connection and the message box seam for the length of a test. Tests that need the
// window call openWindow, then read what was posted with postedToSource, and may finish with
// scanAndExpect.
class SanePreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        seam_.messageBox = [this](const MessageBoxRequest& request) {
            messages_.push_back(request.text);
            return IDOK;
        };
        SetDialogSeam(&seam_);
        settingsFile_ = (SaneTestScratch() / "config" / "velorin" / "twain.ini").string();
        // Starts without remembered settings, so a test that opens the source directly is not
        // steered by the one before.
        fs::remove(settingsFile_);
        SaneConnect();
    }
    void TearDown() override {
        // The source holds an open device, so it is closed before the SANE connection is given up.
        source_.reset();
        SaneDisconnect();
        SetDialogSeam(nullptr);
        // Lets events that are still queued run now, so they do not turn up in the next test.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    // The source with its window shown, set to grey at 150 dpi on A4 from the flatbed.
    TSaneSourceWindow* openWindow() {
        TSaneScanSettings settings{"Flatbed", TSanePixelType::Gray, 150, "A4"};
        EXPECT_TRUE(SaveSaneSettings(settingsFile_, "test:0", settings));
        TW_UINT16 condition = TWCC_BUMMER;
        TSaneDeviceInfo device{"test:0", "Noname", "frontend-tester", "virtual device"};
        source_ = TSaneSource::Open(device, &condition, settingsFile_);
        // Callers check for null themselves, since ASSERT is not possible in a function that
        // returns a value.
        if (!source_) return nullptr;
        EXPECT_TRUE(source_->Device().SetString("test-picture", "Grid"));
        TW_USERINTERFACE ui{1, 0, nullptr};
        // Enabling the source brings up its window and takes it to TWAIN state 5, where later
        // checks expect to find it. The window belongs to the source, so the returned pointer ends
        // with source_.
        EXPECT_EQ(source_->Entry(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
        return source_->Window();
    }

    // What the source posted to its own window up to now, taken from the queue unrouted.
    std::vector<uint32_t> postedToSource() {
        constexpr uint32_t kMarker = 0x0400 + 0x77;
        // The marker closes off what is in the queue so far. Without it GetMessage would wait once
        // the queue had run empty.
        PostMessage(nullptr, kMarker, 0, 0);
        std::vector<uint32_t> posted;
        MSG msg{};
        while (GetMessage(&msg)) {
            if (!msg.hwnd && msg.message == kMarker) break;
            // Messages for the source are collected and not dispatched, so the source has not
            // acted on them yet. Those for other windows go their usual way.
            if (msg.hwnd == source_->MessageWindow())
                posted.push_back(msg.message);
            else
                DispatchMessage(&msg);
        }
        return posted;
    }

    // Scans with the window's settings as the application would take the page.
    void scanAndExpect(TSaneSourceWindow* window, int bitCount, int width) {
        window->ScanButton()->click();
        // Exactly one message may be there: a second one would announce a page that does not
        // exist. An ASSERT here leaves this helper and not the test that called it.
        ASSERT_EQ(postedToSource(), std::vector<uint32_t>{kSaneXferReadyMessage});
        // The real message was taken off the queue above, so an equal one is built and passed in,
        // as an application's message loop would do.
        MSG ready{source_->MessageWindow(), kSaneXferReadyMessage, 0, 0, 0, 0, 0};
        TW_EVENT event{&ready, MSG_NULL};
        ASSERT_EQ(source_->Entry(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_DSEVENT);
        ASSERT_EQ(event.TWMessage, MSG_XFERREADY);
        HGLOBAL dib = nullptr;
        // The application owns the transferred DIB, so it is freed here once the header has been
        // checked.
        ASSERT_EQ(source_->Entry(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib), TWRC_XFERDONE);
        const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
        EXPECT_EQ(header->biBitCount, bitCount);
        EXPECT_EQ(header->biWidth, width);
        GlobalUnlock(dib);
        GlobalFree(dib);
        // Ending the transfer reports how many pages are left. With 0 the source falls back to
        // state 5, ready for another scan from the same window.
        TW_PENDINGXFERS pending{};
        EXPECT_EQ(source_->Entry(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending),
                  TWRC_SUCCESS);
        EXPECT_EQ(pending.Count, 0);
        EXPECT_EQ(source_->State(), 5);
    }

    DialogSeam seam_;
    std::vector<QString> messages_;
    std::string settingsFile_;
    std::unique_ptr<TSaneSource> source_;
};

TEST_F(SanePreviewTest, PreviewIsTheWholeAreaAtLowResolutionInTheChosenMode) {
    // Black and white is expected from the device's "Gray" mode, so the one-bit picture is made
    // from grey lines by the program.
    struct Case {
        TSanePixelType type;
        QImage::Format format;
        const char* mode;  // the device's own
    } cases[] = {{TSanePixelType::Rgb, QImage::Format_BGR888, "Color"},
                 {TSanePixelType::Gray, QImage::Format_Indexed8, "Gray"},
                 {TSanePixelType::BlackWhite, QImage::Format_Mono, "Gray"}};
    TSaneScanSettings chosen{"Flatbed", TSanePixelType::Rgb, 300, "A5"};
    TW_UINT16 condition = TWCC_BUMMER;
    source_ = TSaneSource::Open({"test:0", "Noname", "frontend-tester", "virtual device"},
                                &condition, settingsFile_);
    ASSERT_TRUE(source_);
    TSaneDevice& device = source_->Device();
    ASSERT_TRUE(device.SetString("test-picture", "Grid"));
    const TSaneOffer offer = device.Offer();
    for (const Case& c : cases) {
        chosen.pixelType = c.type;
        // What the device itself says a scan of the whole area at 75 dpi gives.
        device.Apply(SanePreviewSettings(chosen, offer));
        // The device's own figures are taken as the measure, so the test does not depend on how it
        // rounds the area to pixels.
        SANE_Parameters whole{};
        ASSERT_EQ(device.Parameters(&whole), SANE_STATUS_GOOD);
        // Puts the chosen settings in place before the preview, so the checks at the end compare
        // the device with the state the preview found.
        device.Apply(chosen);

        TSaneTaskView view;
        view.title = "test";
        const TSanePreviewResult result = ScanSanePreview(device, chosen, view);
        ASSERT_EQ(result.end, TSanePreviewEnd::Shown) << result.error.message.toStdString();
        EXPECT_EQ(result.resolution, 75);
        EXPECT_EQ(result.picture.width(), whole.pixels_per_line);
        EXPECT_EQ(result.picture.height(), whole.lines);
        // The width offered in millimetres, turned into pixels at 75 dpi. The tolerance of 1.5
        // leaves room for rounding by the device.
        EXPECT_NEAR(result.picture.width(), offer.maxWidthMm * 75 / 25.4, 1.5);
        EXPECT_EQ(result.picture.format(), c.format) << static_cast<int>(c.type);

        // The device is left with the chosen settings, not the preview's.
        EXPECT_EQ(device.GetString("mode"), std::string(c.mode));
        EXPECT_EQ(device.GetNumber("resolution"), 300.0);
        // The scan area is again 148 mm wide, the width of A5, and not the whole glass that the
        // preview used.
        EXPECT_NEAR(*device.GetNumber("br-x") - *device.GetNumber("tl-x"), 148.0, 0.01);
        SANE_Parameters after{};
        ASSERT_EQ(device.Parameters(&after), SANE_STATUS_GOOD);
        // 148 * 300 / 25.4 = 1748 pixels, which shows that size and resolution were both restored.
        EXPECT_NEAR(after.pixels_per_line, 148 * 300 / 25.4, 1.5);
    }
    EXPECT_TRUE(messages_.empty());
}

TEST_F(SanePreviewTest, PreviewShowsInTheWindowAndTheFrameFollowsTheSize) {
    TSaneSourceWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    TSanePreviewPane* pane = window->PreviewPane();
    EXPECT_TRUE(pane->Picture().isNull());
    EXPECT_TRUE(pane->Frame().isEmpty());
    ASSERT_TRUE(window->PreviewButton()->isEnabled());
    // The button is given the focus first because it is disabled during the preview, and a
    // disabled widget loses the focus.
    window->activateWindow();
    window->PreviewButton()->setFocus();
    window->PreviewButton()->click();
    // The picture is there as soon as click returns: the preview runs to its end inside the click.
    ASSERT_FALSE(pane->Picture().isNull());
    // The button had the focus and has it again, so Enter does not land on "Закрыть".
    EXPECT_EQ(window->focusWidget(), window->PreviewButton());
    EXPECT_EQ(pane->Picture().format(), QImage::Format_Indexed8);  // the window's grey
    EXPECT_EQ(pane->Resolution(), 75);
    EXPECT_EQ(pane->Frame(), QRect(0, 0, 620, 877));
    window->grab();  // painted without trouble
    // The key changes when the image is replaced, so an equal key later proves that the same
    // picture is still shown.
    const qint64 shown = pane->Picture().cacheKey();

    struct Case {
        const char* paper;
        QSize frame;
    } sizes[] = {{"A5", {437, 620}}, {"Max", pane->Picture().size()}, {"A4", {620, 877}}};
    for (const Case& c : sizes) {
        // Changing the paper moves just the frame. A5 gives 437 by 620, and "Max" covers the whole
        // picture.
        window->SizeBox()->setCurrentIndex(window->SizeBox()->findData(c.paper));
        EXPECT_EQ(pane->Frame().size(), c.frame) << c.paper;
        EXPECT_EQ(pane->Picture().cacheKey(), shown) << "scanned again for " << c.paper;
    }

    // The application saw nothing of it; the real scan has the window's mode and resolution.
    EXPECT_TRUE(postedToSource().empty());
    EXPECT_EQ(source_->State(), 5);
    // 210 * 150 / 25.4 = 1240 pixels, so the 75 dpi of the preview did not stay behind in the
    // scan.
    scanAndExpect(window, 8, 1240);  // grey A4 at 150 dpi
    EXPECT_TRUE(messages_.empty());
}

TEST_F(SanePreviewTest, FeederDisablesThePreview) {
    TSaneSourceWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    QComboBox* sources = window->SourceBox();
    ASSERT_NE(sources, nullptr);
    sources->setCurrentIndex(sources->findData("Automatic Document Feeder"));
    EXPECT_FALSE(window->PreviewButton()->isEnabled());
    // The end of a busy spell must work out the button's state afresh from the source, not simply
    // enable it.
    window->SetBusy(true);
    window->SetBusy(false);
    EXPECT_FALSE(window->PreviewButton()->isEnabled());  // coming back from a scan keeps it off
    // Even when asked, the feeder is not run for a look.
    window->OnPreview(window->Settings());
    EXPECT_TRUE(window->PreviewPane()->Picture().isNull());
    EXPECT_TRUE(postedToSource().empty());
    sources->setCurrentIndex(sources->findData("Flatbed"));
    EXPECT_TRUE(window->PreviewButton()->isEnabled());
    // With the flatbed chosen the preview button was on, so it is the busy state that turns it off
    // here.
    window->SetBusy(true);
    EXPECT_FALSE(window->PreviewButton()->isEnabled());
    EXPECT_FALSE(window->ScanButton()->isEnabled());
}

TEST_F(SanePreviewTest, CancelledOrFailedPreviewLeavesTheWindowAsItWas) {
    struct Case {
        const char* name;
        bool cancel;          // "Отмена" in the progress window; else the read fails
        const char* message;  // what the operator is told; empty: nothing
    } cases[] = {
        {"cancelled", true, ""},
        {"failed read", false, "Связь со сканером прервалась"},
    };
    for (const Case& c : cases) {
        messages_.clear();
        TSaneSourceWindow* window = openWindow();
        ASSERT_NE(window, nullptr);
        // A first, undisturbed preview supplies the picture that the second one must leave in
        // place.
        window->PreviewButton()->click();
        const QImage before = window->PreviewPane()->Picture();
        ASSERT_FALSE(before.isNull());
        TSaneDevice& device = source_->Device();
        if (c.cancel) {
            ASSERT_TRUE(device.SetBool("read-delay", true));
            // The delay is in microseconds, 0.2 s for each buffer. That keeps the progress window
            // open across several 50 ms ticks of the watcher, so there is time to press the
            // button.
            ASSERT_TRUE(device.SetNumber("read-delay-duration", 200000));
        } else {
            // Makes the backend's reads return an I/O error, as if the connection had been lost.
            ASSERT_TRUE(device.SetString("read-return-value", "SANE_STATUS_IO_ERROR"));
        }
        bool busyMeanwhile = false, clicked = false;
        QTimer watcher;
        // Runs in the event loop of the preview itself, since the click below returns after the
        // preview has ended. It looks for the progress window and notes whether both buttons are
        // off meanwhile.
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* progress = qobject_cast<TSaneProgressWindow*>(w);
                    progress && progress->isVisible()) {
                    busyMeanwhile =
                        !window->PreviewButton()->isEnabled() && !window->ScanButton()->isEnabled();
                    if (auto* button = progress->findChild<QPushButton*>("CancelButton");
                        button && c.cancel && !clicked) {
                        button->click();
                        clicked = true;
                    }
                }
        });
        watcher.start(50);
        window->PreviewButton()->click();
        watcher.stop();
        // A failed read may end before the first tick, so the state during the preview is checked
        // for the slowed case alone.
        if (c.cancel) {
            EXPECT_TRUE(clicked);
            EXPECT_TRUE(busyMeanwhile);
        }
        // The same key means the earlier picture was kept, neither cleared nor replaced by the
        // part that had been read.
        EXPECT_EQ(window->PreviewPane()->Picture().cacheKey(), before.cacheKey()) << c.name;
        if (*c.message) {
            ASSERT_EQ(messages_.size(), 1u) << c.name;
            EXPECT_TRUE(messages_[0].contains(QString::fromUtf8(c.message)))
                << messages_[0].toStdString();
        } else {
            // Cancelling is the operator's own wish and brings up no message.
            EXPECT_TRUE(messages_.empty()) << c.name;
        }
        EXPECT_TRUE(window->PreviewButton()->isEnabled()) << c.name;
        EXPECT_TRUE(window->ScanButton()->isEnabled()) << c.name;
        // The application must not hear of a preview, whichever way it ended.
        EXPECT_TRUE(postedToSource().empty()) << c.name;
        EXPECT_EQ(source_->State(), 5);

        // The window goes on working: a scan after it has the window's settings.
        device.SetBool("read-delay", false);
        // The faults are test options of the device that stay set until changed, so both are
        // undone or the scan below would be slow or fail.
        device.SetString("read-return-value", "Default");
        scanAndExpect(window, 8, 1240);
        TW_USERINTERFACE ui{0, 0, nullptr};
        EXPECT_EQ(source_->Entry(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
        // The next round opens test:0 again, so this source has to let go of the device first.
        source_.reset();
    }
}

}  // namespace
