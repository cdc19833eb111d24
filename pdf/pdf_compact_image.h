#pragma once
// What a page's pixels hold, for storing grey and black-and-white pages compactly.
class TBitmap;

enum class TPageColours { Colour, Grey, BlackWhite };

// Of a 24-bit bitmap: BlackWhite when every pixel is black or white, Grey when every pixel has
// equal components, else (and for any other pixel format) Colour.
TPageColours ClassifyPageColours(const TBitmap& bitmap);
