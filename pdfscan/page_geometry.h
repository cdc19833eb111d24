#pragma once
// Where a page lands in its thumbnail and how large the preview draws it.

// A rectangle in pixels: origin and size.
struct TPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const TPlacement&) const = default;
};

struct TDrawSize {
    int width = 0;
    int height = 0;
    bool operator==(const TDrawSize&) const = default;
};

// Rounds to the nearest integer, halves to the even neighbour.
int RoundHalfEven(long double value);

// The page fitted into a thumbnail of thumbWidth x thumbHeight, aspect kept, centred. A page
// without pixels gives an empty placement.
TPlacement ThumbnailPlacement(int pageWidth, int pageHeight, int thumbWidth, int thumbHeight);

// The size at which the preview draws a page inside a panel of panelWidth x panelHeight (its
// outer size, 1-pixel bevel included). Only one dimension is fitted: a landscape page takes the
// inner width, any other the inner height; the rest may overflow and is clipped by the caller.
TDrawSize PreviewDrawSize(int pageWidth, int pageHeight, int panelWidth, int panelHeight);
