#pragma once
// Device contexts and the GDI drawing calls the program relies on.
#include <cstdint>
#include <vector>

#include "platform/gdi/gdi_types.h"

class TBitmap;

// A device context draws into one bitmap (a bitmap's canvas, or a paint box's back buffer).
class TDeviceContext {
public:
    explicit TDeviceContext(TBitmap* target) : target_(target) {}
    virtual ~TDeviceContext() = default;
    TBitmap* Target() const { return target_; }
    int StretchMode() const { return stretchMode_; }
    void SetStretchMode(int mode) { stretchMode_ = mode; }

private:
    TBitmap* target_;
    int stretchMode_ = BLACKONWHITE;
};

// Returns the previous mode, 0 for a null context.
int SetStretchBltMode(HDC dc, int mode);

// Copies (and scales) a rectangle of src onto a rectangle of dst. With the destination in
// HALFTONE mode shrinking averages the covered source area; otherwise the nearest pixel is
// taken. Only SRCCOPY is supported. Parts outside either bitmap are clipped. Nonzero on success.
int StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
               int srcWidth, int srcHeight, uint32_t rop);

// Draws a packed DIB (1, 4, 8, 16, 24 or 32 bits, BI_RGB, bottom-up or top-down rows, colour
// table after the header) into the destination, converting to its pixel format. The caller
// has checked that header, colour table and rows fit in the memory it passes. Returns the
// number of scan lines drawn, 0 on failure (unsupported depth, null arguments).
int StretchDIBits(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, uint32_t usage,
                  uint32_t rop);

// A logical palette: CreatePalette copies the entries; DeleteObject frees it.
class TLogicalPalette {
public:
    uint16_t version = 0x300;
    std::vector<PALETTEENTRY> entries;
};
HPALETTE CreatePalette(const LOGPALETTE* palette);
int DeleteObject(HPALETTE palette);
