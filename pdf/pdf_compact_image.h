#pragma once
// Grey and black-and-white pages stored compactly: a page of greys only as one-component JPEG
// (/DeviceGray), a page of black and white only as 1 bit a pixel, CCITT Group 4 or Flate,
// whichever is smaller. Colour pages as they always were.
#include "pdf/pdf_encoded_page.h"

class TBitmap;

enum class TPageColours { Colour, Grey, BlackWhite };

// Of a 24-bit bitmap: BlackWhite when every pixel is black or white, Grey when every pixel has
// equal components, else (and for any other pixel format) Colour.
TPageColours ClassifyPageColours(const TBitmap& bitmap);

// The page in its compact form, or as EncodeJpegPage encodes it when it has colour. Runs on
// any thread, as EncodeJpegPage does; raises EPdfInvalidOperation when Group 4 coding fails.
TEncodedJpegPage EncodeCompactPage(TBitmap& bitmap, const TJpegPageSettings& settings);
