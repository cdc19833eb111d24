// One acquisition of 20 A4 300-dpi colour pages from the virtual scanner, window hidden, as the
// main window takes it: TWAIN_AcquireImages, then TWAIN_PaintDib into a 24-bit page bitmap and
// TWAIN_FreeDib for every page. The layer's own cost per page is printed beside a plain memcpy
// of the same bytes.
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/bench_report.h"
#include "platform/gdi/bitmap.h"
#include "platform/system/windows.h"
#include "twain/twain.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    PrintYardstick(MeasureYardstick());
    const TBenchTimes runStart = BenchNow();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("VELORIN_VIRTUAL_SCANNER", "pages=20;width=2480;height=3508;dpi=300;mode=rgb", 0);
    // A fresh settings folder: no default source or scanner settings of the user's own.
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", QDir::toNativeSeparators(config.path()).toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);

    TWAIN_HideSourceUI(1);
    TWAIN_SetSourceProductName("Virtual scanner (test pages)");
    HWND window = RegisterWindow(nullptr);

    const auto acquireStart = Clock::now();
    HGLOBAL last = TWAIN_AcquireImages(window, 0);
    const double acquireMs = millisecondsSince(acquireStart);
    const int pages = TWAIN_ImageCount();
    if (!last || pages == 0) {
        std::fprintf(stderr, "no pages acquired (Windows directory %s)\n",
                     GetWindowsDirectory().c_str());
        return 1;
    }

    TBitmap page;
    page.SetPixelFormat(pf24bit);
    page.SetSize(TWAIN_DibPixelWidth(last), TWAIN_DibPixelHeight(last));
    page.ScanLine(0);  // the page's own pixels before the clock starts
    std::vector<uint8_t> copy(GlobalSize(last));

    double paintMs = 0, freeMs = 0, copyMs = 0;
    size_t bytes = 0;
    for (int i = 0; i < pages; ++i) {
        HGLOBAL dib = TWAIN_ImageAt(i);
        const size_t size = GlobalSize(dib);
        bytes += size;
        const void* data = GlobalLock(dib);
        if (copy.size() < size) copy.resize(size);
        auto start = Clock::now();
        std::memcpy(copy.data(), data, size);
        copyMs += millisecondsSince(start);
        GlobalUnlock(dib);

        start = Clock::now();
        if (page.Width() != TWAIN_DibPixelWidth(dib) || page.Height() != TWAIN_DibPixelHeight(dib))
            page.SetSize(TWAIN_DibPixelWidth(dib), TWAIN_DibPixelHeight(dib));
        TWAIN_PaintDib(page.Canvas().Handle(), 0, 0, page.Width(), page.Height(), dib, 0, 0);
        paintMs += millisecondsSince(start);

        start = Clock::now();
        TWAIN_FreeDib(dib);
        freeMs += millisecondsSince(start);
    }
    UnregisterWindow(window);

    std::printf("pages: %d of %d x %d, %.1f MB each\n", pages, page.Width(), page.Height(),
                double(bytes) / pages / 1e6);
    std::printf("acquisition (source makes the pages): %8.2f ms per page\n", acquireMs / pages);
    std::printf("TWAIN_PaintDib into pf24bit:           %8.2f ms per page\n", paintMs / pages);
    std::printf("TWAIN_FreeDib:                         %8.2f ms per page\n", freeMs / pages);
    std::printf("memcpy of the same bytes:              %8.2f ms per page\n", copyMs / pages);
    std::printf("paint + free / memcpy:                 %8.2f x (no goal set)\n",
                (paintMs + freeMs) / copyMs);
    PrintBenchLine("the whole run", BenchSince(runStart), BenchPeakMiB());
    return 0;
}
