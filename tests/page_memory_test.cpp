// Page-sized memory: global blocks and bitmap buffers of tens of megabytes get mappings of
// their own. Their sizes are exact, zero-fill holds, every byte is theirs, and a buffer kept
// for reuse never shows up in a bitmap of another size.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/bitmap.h"
#include "platform/system/windows.h"

TEST(PageMemory, BigGlobalBlocksAreExactZeroedAndWhollyWritable) {
    // Sizes around the huge-page and the own-mapping boundaries, and an A4 300-dpi page.
    const size_t sizes[] = {(size_t(8) << 20) - 1, size_t(8) << 20, (size_t(8) << 20) + 1,
                            (size_t(10) << 20) + 4095, size_t(2480) * 3 * 3508 + 40};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GlobalSize(h), size);
        auto* p = static_cast<unsigned char*>(GlobalLock(h));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[size / 2], 0);
        EXPECT_EQ(p[size - 1], 0);
        std::memset(p, 0xA5, size);  // the last byte too: a short mapping would fault here
        EXPECT_EQ(p[size - 1], 0xA5);
        GlobalUnlock(h);
        EXPECT_EQ(GlobalFree(h), nullptr);
        EXPECT_EQ(GlobalLock(h), nullptr);
        EXPECT_EQ(GlobalSize(h), 0u);
    }
}

TEST(PageMemory, ReusedBitmapBuffersKeepEveryRowAndSize) {
    // Freed page buffers are handed to the next bitmap of the same size; one of another size
    // must get its own, and a bitmap's content is always what was painted into it.
    for (int round = 0; round < 3; ++round) {
        for (int height : {1200, 1300, 1200}) {
            SCOPED_TRACE(height);
            TBitmap page;
            page.SetPixelFormat(pf24bit);
            page.Canvas().SetBrushColor(clWhite);
            page.SetSize(2480, height);
            ASSERT_EQ(page.Height(), height);
            const std::size_t stride = page.BytesPerScanLine();
            std::memset(page.ScanLine(height - 1), 7, stride);
            EXPECT_EQ(page.ScanLine(0)[0], 255);
            EXPECT_EQ(page.ScanLine(height - 2)[stride - 1], 255);
            EXPECT_EQ(page.ScanLine(height - 1)[stride - 1], 7);
        }
    }
    gdi_detail::ReleaseKeptPixels();
    TBitmap after;
    after.SetPixelFormat(pf24bit);
    after.SetSize(2480, 1200);
    EXPECT_EQ(after.ScanLine(1199)[0], 255);
}
