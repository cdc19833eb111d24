// An acquisition straight onto the system clipboard, as an image.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <cstring>

#include "platform/gdi/bitmap.h"
#include "twain/twain.h"
#include "twain/twain_state.h"

int TWAIN_AcquireIntoClipboard(HWND window, uint32_t pixelTypeMask) {
    if (TWAIN_OperationRunning()) return 0;
    HGLOBAL dib = TWAIN_AcquireImages(window, pixelTypeMask);
    // One page goes to the clipboard: the batch's last; the others are released.
    TWAIN_FreeListExcept(dib);
    if (!dib) return 0;
    int result = 0;
    // The clipboard keeps its own copy of the pixels, so the DIB is released either way.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        TBitmap page;
        page.SetPixelFormat(pf24bit);
        page.SetSize(TWAIN_DibPixelWidth(dib), TWAIN_DibPixelHeight(dib));
        TWAIN_PaintDib(page.Canvas().Handle(), 0, 0, page.Width(), page.Height(), dib, 0, 0);
        QImage image(page.Width(), page.Height(), QImage::Format_BGR888);
        for (int y = 0; y < page.Height(); ++y)
            std::memcpy(image.scanLine(y), page.ScanLine(y), size_t(page.Width()) * 3);
        if (!image.isNull()) {
            app->clipboard()->setImage(image);
            result = 1;
        }
    }
    TWAIN_FreeDib(dib);
    return result;
}
