// The compact image forms of grey and of black-and-white pages, made from the page's own rows.
#include "pdf/pdf_compact_image.h"

#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "pdf/pdf_ccitt.h"
#include "pdf/pdf_deflate.h"
#include "pdf/pdf_dictionary.h"
#include "pdf/pdf_document.h"
#include "pdf/pdf_image.h"
#include "pdf/pdf_write.h"
#include "platform/gdi/bitmap.h"
#include "platform/jpeg/jpeg_encoder.h"
#include "platform/streams/streams.h"

namespace {

// Shared by the workers only as a guess of which coding to make first.
std::atomic<bool> g4WonLastPage = true;

const uint8_t* rowAt(const TPageRows& rows, int y) {
    return rows.topRow + std::ptrdiff_t(y) * rows.stride;
}

// What a table entry paints: a grey level (its blue, as the painted bitmap's first byte holds
// it), and whether it is grey at all.
struct TTableGreys {
    uint8_t level[256];
    bool grey[256];
    bool allGrey = true;   // every entry the depth can index
    bool identity = true;  // entry v is the grey v: the rows are their grey values
    explicit TTableGreys(const TPageRows& rows) {
        const int entries = 1 << rows.bitsPerPixel;
        for (int v = 0; v < 256; ++v) {
            const TPageRows::TColour& c = rows.table[std::size_t(v)];
            level[v] = c.blue;
            grey[v] = c.red == c.green && c.green == c.blue;
            if (v < entries) allGrey = allGrey && grey[v];
            identity = identity && grey[v] && c.blue == v;
        }
    }
    bool blackOrWhite(int v) const { return level[v] == 0 || level[v] == 255; }
};

// The entries of a 1-bit row that its pixels use: bit 0 for entry 0, bit 1 for entry 1.
unsigned bilevelEntriesUsed(const uint8_t* row, int width) {
    const int whole = width / 8;
    unsigned used = 0;
    for (int i = 0; i < whole && used != 3; ++i) {
        if (row[i] != 0xFF) used |= 1;
        if (row[i] != 0) used |= 2;
    }
    if (const int rest = width % 8) {
        const auto mask = uint8_t(0xFF << (8 - rest));
        if ((row[whole] & mask) != mask) used |= 1;
        if ((row[whole] & mask) != 0) used |= 2;
    }
    return used;
}

TPageColours classify24(const TPageRows& rows) {
    bool onlyBlackWhite = true;
    for (int y = 0; y < rows.height; ++y) {
        const uint8_t* p = rowAt(rows, y);
        for (int x = 0; x < rows.width; ++x, p += 3) {
            if (p[0] != p[1] || p[1] != p[2]) return TPageColours::Colour;
            onlyBlackWhite = onlyBlackWhite && (p[0] == 0 || p[0] == 255);
        }
    }
    return onlyBlackWhite ? TPageColours::BlackWhite : TPageColours::Grey;
}

TPageColours classifyIndexed(const TPageRows& rows, const TTableGreys& greys) {
    enum : uint8_t { kBlackWhite = 1, kMidGrey = 2, kColour = 4 };
    uint8_t kind[256];
    for (int v = 0; v < 256; ++v)
        kind[v] = !greys.grey[v] ? kColour : greys.blackOrWhite(v) ? kBlackWhite : kMidGrey;
    uint8_t seen = 0;
    // With a table of greys only no pixel can be coloured: the first grey between black and
    // white decides.
    const uint8_t decisive = greys.allGrey ? kMidGrey : kColour;
    for (int y = 0; y < rows.height && !(seen & decisive); ++y) {
        const uint8_t* row = rowAt(rows, y);
        if (rows.bitsPerPixel == 1) {
            const unsigned used = bilevelEntriesUsed(row, rows.width);
            if (used & 1) seen |= kind[0];
            if (used & 2) seen |= kind[1];
        } else {
            for (int x = 0; x < rows.width; ++x) seen |= kind[row[x]];
        }
    }
    if (seen & kColour) return TPageColours::Colour;
    return seen & kMidGrey ? TPageColours::Grey : TPageColours::BlackWhite;
}

// Row y's grey values into out (width bytes).
void greyRow(const TPageRows& rows, const TTableGreys& greys, int y, uint8_t* out) {
    const uint8_t* in = rowAt(rows, y);
    switch (rows.bitsPerPixel) {
        case 24:
            for (int x = 0; x < rows.width; ++x) out[x] = in[3 * x];
            break;
        case 8:
            for (int x = 0; x < rows.width; ++x) out[x] = greys.level[in[x]];
            break;
        default:
            for (int x = 0; x < rows.width; ++x)
                out[x] = greys.level[(in[x / 8] >> (7 - x % 8)) & 1];
            break;
    }
}

// Row y at 1 bit a pixel, most significant first, white 1 and black 0, the bits past the
// last pixel 1.
void whiteBitsRow(const TPageRows& rows, const TTableGreys& greys, int y, uint8_t* out) {
    const uint8_t* in = rowAt(rows, y);
    const std::size_t rowBytes = std::size_t(rows.width + 7) / 8;
    if (rows.bitsPerPixel == 1) {
        // Entry 0 and entry 1 each stand for black or white: the row as it is, inverted, or
        // one value throughout.
        const bool white0 = greys.level[0] != 0, white1 = greys.level[1] != 0;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const uint8_t b = in[i];
            out[i] = uint8_t((white1 ? b : 0) | (white0 ? uint8_t(~b) : 0));
        }
    } else {
        std::fill_n(out, rowBytes, uint8_t(0xFF));
        for (int x = 0; x < rows.width; ++x) {
            const uint8_t level = rows.bitsPerPixel == 24 ? in[3 * x] : greys.level[in[x]];
            if (level == 0) out[x / 8] ^= uint8_t(0x80 >> (x % 8));
        }
    }
    if (const int rest = rows.width % 8) out[rowBytes - 1] |= uint8_t(0xFF >> rest);
}

void encodeGrey(const TPageRows& rows, const TTableGreys& greys, const TJpegPageSettings& settings,
                TEncodedJpegPage& page) {
    const int width = rows.width, height = rows.height;
    // Rows that are their own grey values are encoded where they lie; others are read into
    // one byte a pixel first.
    std::vector<uint8_t> copy;
    const uint8_t* top = rows.topRow;
    std::ptrdiff_t stride = rows.stride;
    if (rows.bitsPerPixel != 8 || !greys.identity) {
        copy.resize(std::size_t(width) * std::size_t(height));
        for (int y = 0; y < height; ++y)
            greyRow(rows, greys, y, copy.data() + std::size_t(y) * std::size_t(width));
        top = copy.data();
        stride = width;
    }
    TPdfRowsFingerprint mixed(8, top, stride, std::size_t(width), height);
    const TJpegRowsRead mixRows = [&](int first, int count) { mixed.RowsRead(first, count); };
    page.form = TEncodedForm::GreyJpeg;
    try {
        page.jpeg = EncodeJpegGrayToMemory(top, stride, width, height, settings.quality,
                                           settings.fingerprint ? mixRows : TJpegRowsRead());
    } catch (const std::exception&) {
        page.encoded = false;
    }
    if (settings.fingerprint) page.fingerprint = mixed.Finish();
}

void encodeBlackWhite(const TPageRows& rows, const TTableGreys& greys,
                      const TJpegPageSettings& settings, TEncodedJpegPage& page) {
    const std::size_t rowBytes = std::size_t(rows.width + 7) / 8;
    std::vector<uint8_t> white(rowBytes * std::size_t(rows.height));
    TPdfFingerprintMixer mixed(1);
    for (int y = 0; y < rows.height; ++y) {
        uint8_t* row = white.data() + std::size_t(y) * rowBytes;
        whiteBitsRow(rows, greys, y, row);
        if (settings.fingerprint) mixed.Mix(row, rowBytes);
    }
    if (settings.fingerprint) page.fingerprint = mixed.Result();
    // Group 4 codes black as 1, the bits past the last pixel 0.
    std::vector<uint8_t> black(white.size());
    for (std::size_t i = 0; i < white.size(); ++i) black[i] = uint8_t(~white[i]);
    // The shorter coding is kept (Group 4 when they are even). The one that won the last page
    // is made first and the other stopped once it is sure to lose: which goes first changes
    // the work, never the bytes.
    std::optional<std::vector<uint8_t>> g4, deflated;
    if (g4WonLastPage.load(std::memory_order_relaxed)) {
        g4 = EncodeCcittG4(black.data(), rows.width, rows.height);
        deflated = DeflatePdfStreamDataWithin(white.data(), white.size(), g4->size());
    } else {
        deflated = DeflatePdfStreamData(white.data(), white.size());
        g4 = EncodeCcittG4Within(black.data(), rows.width, rows.height, deflated->size());
    }
    const bool useG4 = g4 && (!deflated || g4->size() <= deflated->size());
    g4WonLastPage.store(useG4, std::memory_order_relaxed);
    const std::vector<uint8_t>& data = useG4 ? *g4 : *deflated;
    page.form = useG4 ? TEncodedForm::BilevelG4 : TEncodedForm::BilevelFlate;
    page.jpeg.assign(reinterpret_cast<const char*>(data.data()), data.size());
}

}  // namespace

TPageColours ClassifyPageColours(const TPageRows& rows) {
    if (rows.width <= 0 || rows.height <= 0 || !rows.topRow) return TPageColours::Colour;
    if (rows.bitsPerPixel == 24) return classify24(rows);
    if (rows.bitsPerPixel != 8 && rows.bitsPerPixel != 1) return TPageColours::Colour;
    return classifyIndexed(rows, TTableGreys(rows));
}

namespace {

// The rows of a 24-bit bitmap; nothing for any other format.
std::optional<TPageRows> bitmapRows(const TBitmap& bitmap) {
    if (bitmap.PixelFormat() != pf24bit || bitmap.Width() <= 0 || bitmap.Height() <= 0)
        return std::nullopt;
    TPageRows rows;
    rows.topRow = bitmap.ScanLine(0);
    rows.stride = std::ptrdiff_t(bitmap.BytesPerScanLine());
    rows.width = bitmap.Width();
    rows.height = bitmap.Height();
    return rows;
}

}  // namespace

TPageColours ClassifyPageColours(const TBitmap& bitmap) {
    const std::optional<TPageRows> rows = bitmapRows(bitmap);
    return rows ? ClassifyPageColours(*rows) : TPageColours::Colour;
}

std::optional<TEncodedJpegPage> EncodeCompactRows(const TPageRows& rows,
                                                  const TJpegPageSettings& settings) {
    RefuseEmptyPage(rows.width, rows.height);
    const TPageColours colours = ClassifyPageColours(rows);
    if (colours == TPageColours::Colour) {
        if (rows.bitsPerPixel != 24) return std::nullopt;
        return EncodeJpegRows(rows.topRow, rows.stride, rows.width, rows.height, settings);
    }
    TEncodedJpegPage page;
    page.width = rows.width;
    page.height = rows.height;
    page.encoded = true;
    const TTableGreys greys(rows);
    if (colours == TPageColours::Grey)
        encodeGrey(rows, greys, settings, page);
    else
        encodeBlackWhite(rows, greys, settings, page);
    return page;
}

TEncodedJpegPage EncodeCompactPage(TBitmap& bitmap, const TJpegPageSettings& settings) {
    RefuseEmptyPage(bitmap.Width(), bitmap.Height());
    if (bitmap.PixelFormat() == pfDevice || bitmap.PixelFormat() == pfCustom)
        bitmap.SetPixelFormat(pf24bit);
    const TBitmap& pixels = bitmap;
    if (const std::optional<TPageRows> rows = bitmapRows(pixels))
        return std::move(*EncodeCompactRows(*rows, settings));
    return EncodeJpegPage(bitmap, settings);
}

// Adjusts the image dictionary to the form EncodeCompactPage chose. Grey JPEG changes only the
// colour space; its filter and depth stay as they are.
void TPdfImage::useCompactForm(const TEncodedJpegPage& page) {
    Dictionary().PutName("ColorSpace", "DeviceGray");
    if (page.form == TEncodedForm::GreyJpeg) return;
    Dictionary().PutNumber("BitsPerComponent", 1);
    // The data is coded already: the stream writes it as it is, under its own filter.
    SetFilterName("");
    if (page.form == TEncodedForm::BilevelFlate) {
        Dictionary().PutName("Filter", "FlateDecode");
        return;
    }
    Dictionary().PutName("Filter", "CCITTFaxDecode");
    auto parms = std::make_unique<TPdfDictionary>(nullptr);
    // A negative K means Group 4. Columns and Rows must equal the size the data was coded with, or
    // the decoder would break the rows in the wrong places.
    parms->PutNumber("K", -1);
    parms->PutNumber("Columns", page.width);
    parms->PutNumber("Rows", page.height);
    Dictionary().PutItem("DecodeParms", std::move(parms));
}

std::string TPdfDocument::AddCompactBitmapImage(TBitmap& bitmap) {
    // Quality 0 skips classification and leaves the bitmap to AddBitmapImage.
    if (JpegQuality == 0) return AddBitmapImage(bitmap);
    TJpegPageSettings settings;
    settings.quality = JpegQuality;
    settings.fingerprint = !NoImageFingerprint;
    settings.encoderThreads = 0;
    return AddEncodedJpegImage(EncodeCompactPage(bitmap, settings));
}
