#pragma once
// Grey and black-and-white pages stored compactly: a page of greys only as one-component JPEG
// (/DeviceGray), a page of black and white only as 1 bit a pixel, CCITT Group 4 or Flate,
// whichever is smaller. Colour pages as they always were.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "pdf/pdf_encoded_page.h"

class TBitmap;

enum class TPageColours { Colour, Grey, BlackWhite };

// A page's rows as the scanner delivered them, read where they lie: 24-bit BGR, or 8 or 1 bits
// a pixel indexing a colour table of 2^bits entries (those the scanner left out are black, as
// the page is painted).
struct TPageRows {
    const uint8_t* topRow = nullptr;
    std::ptrdiff_t stride = 0;  // negative for rows stored bottom-up
    int width = 0, height = 0;
    int bitsPerPixel = 24;  // 24, 8 or 1
    struct TColour {
        uint8_t red = 0, green = 0, blue = 0;
    };
    std::array<TColour, 256> table{};
};

// Of a 24-bit bitmap: BlackWhite when every pixel is black or white, Grey when every pixel has
// equal components, else (and for any other pixel format) Colour.
TPageColours ClassifyPageColours(const TBitmap& bitmap);
TPageColours ClassifyPageColours(const TPageRows& rows);

// The page in its compact form, or as EncodeJpegPage encodes it when it has colour. Runs on
// any thread, as EncodeJpegPage does; raises EPdfInvalidOperation when Group 4 coding fails.
TEncodedJpegPage EncodeCompactPage(TBitmap& bitmap, const TJpegPageSettings& settings);
// The same from the rows themselves, without a 24-bit copy: the bytes EncodeCompactPage gives
// the bitmap they paint. Nothing for a page of 8 or 1 bits that has colour: its colour JPEG is
// made from the painted bitmap.
std::optional<TEncodedJpegPage> EncodeCompactRows(const TPageRows& rows,
                                                  const TJpegPageSettings& settings);
