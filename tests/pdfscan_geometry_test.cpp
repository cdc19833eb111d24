// Where pages land in thumbnails and in the preview.
#include <gtest/gtest.h>

#include "pdfscan/page_geometry.h"

TEST(PdfScanGeometry, ThumbnailKeepsAspectAndCentres) {
    struct Case {
        int width, height;
        TPlacement expected;
    };
    const Case cases[] = {
        {1000, 1414, {22, 0, 106, 150}},                          // portrait: the full height
        {1414, 1000, {0, 22, 150, 106}},                          // landscape: the full width
        {800, 800, {0, 0, 150, 150}},                             // square fills the thumbnail
        {2480, 3508, {22, 0, 106, 150}},                          // A4 at 300 dpi
        {1, 1000, {75, 0, 0, 150}},                               // a sliver rounds to nothing wide
        {4000, 10, {0, 75, 150, 0}},     {0, 100, {0, 0, 0, 0}},  // no pixels: nothing to place
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThumbnailPlacement(c.width, c.height, 150, 150), c.expected)
            << c.width << " x " << c.height;
}

TEST(PdfScanGeometry, HalvesRoundToEven) {
    // 150 x 0.5 = 75 exactly, 3 x 0.5 = 1.5 and 5 x 0.5 = 2.5: the even neighbour wins.
    EXPECT_EQ(ThumbnailPlacement(100, 200, 150, 150), (TPlacement{37, 0, 75, 150}));
    EXPECT_EQ(ThumbnailPlacement(1, 2, 3, 3).width, 2);
    EXPECT_EQ(ThumbnailPlacement(1, 2, 5, 5).width, 2);
    EXPECT_EQ(ThumbnailPlacement(1, 2, 7, 7).width, 4);
    EXPECT_EQ(RoundHalfEven(-2.5L), -2);
    EXPECT_EQ(RoundHalfEven(2.5000001L), 3);
}

TEST(PdfScanGeometry, PreviewFitsOneDimensionOfTheInnerPanel) {
    struct Case {
        int width, height, panelWidth, panelHeight;
        TDrawSize expected;
    };
    const Case cases[] = {
        {1000, 1414, 466, 487, {343, 485}},  {1414, 1000, 466, 487, {464, 328}},
        {500, 500, 466, 487, {485, 485}},    // square: the height, wider than the panel
        {3000, 1000, 466, 200, {464, 155}},  // landscape taller than a low panel is not checked
        {1000, 1414, 1000, 300, {211, 298}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewDrawSize(c.width, c.height, c.panelWidth, c.panelHeight), c.expected)
            << c.width << " x " << c.height << " in " << c.panelWidth << " x " << c.panelHeight;
}
