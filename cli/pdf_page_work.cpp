#include "cli/pdf_page_work.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <vector>

#include "ocr/blank_page.h"
#include "pdf/pdf_compact_image.h"
#include "pdf/pdf_fingerprint.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dib_header.h"
#include "platform/jpeg/gdiplus.h"
#include "platform/jpeg/jpeg_encoder.h"
#include "twain/acquired_pages.h"
#include "twain/plain_dib_rows.h"
#include "twain/twain.h"

namespace {

// An 8- or 1-bit page as the colour JPEG of the page it paints, its rows made a few at a time
// from the DIB's own: the bytes of the painted page, without its 24-bit copy. The fingerprint
// is over the colour table and the rows as they are held (the padding of a row's last byte
// left out), so identical pages still share one image and different ones never do.
TEncodedJpegPage encodeIndexedAsColour(const TPlainDibRows& rows,
                                       const TJpegPageSettings& settings) {
    const int width = rows.Width(), height = rows.Height();
    RefuseEmptyPage(width, height);
    TEncodedJpegPage page;
    page.width = width;
    page.height = height;
    page.empty = !GdiplusAvailable();
    if (page.empty) {
        page.encoded = true;
    } else {
        try {
            page.jpeg = EncodeJpegBgrRowsToMemory(
                [&rows](int top, int count, uint8_t* out, std::size_t stride) {
                    rows.ColourRows(top, count, out, stride);
                },
                width, height, settings.quality, settings.encoderThreads);
            page.encoded = true;
        } catch (const std::exception&) {
            page.encoded = false;
        }
    }
    if (settings.fingerprint) {
        TPdfFingerprintMixer mixer(rows.BitsPerPixel());
        mixer.Mix(reinterpret_cast<const uint8_t*>(rows.Table()),
                  sizeof(RGBQUAD) * std::size_t(rows.TableSize()));
        const std::size_t bits = std::size_t(width) * std::size_t(rows.BitsPerPixel());
        const std::size_t whole = bits / 8;
        const auto lastBits = unsigned(bits % 8);
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = rows.TopRow() + std::ptrdiff_t(y) * rows.Stride();
            mixer.Mix(row, whole);
            if (lastBits) {
                const auto last = uint8_t(row[whole] & (0xFF00u >> lastBits));
                mixer.Mix(&last, 1);
            }
        }
        page.fingerprint = mixer.Result();
    }
    return page;
}

// The page made from its own rows, or else painted into a bitmap for encodeBitmap; the DIB goes
// either way once it has been read.
template <typename EncodeBitmap>
TEncodedJpegPage pageOrPainted(TOwnedDib& owned, std::optional<TEncodedJpegPage> page,
                               const EncodeBitmap& encodeBitmap) {
    if (!page) {
        TBitmap bitmap;
        TAcquiredPage(owned.number, owned.dib).PaintInto(bitmap);
        owned.Free();
        return encodeBitmap(bitmap);
    }
    owned.Free();
    return std::move(*page);
}

}  // namespace

TEncodedJpegPage EncodeDibAsJpeg(TOwnedDib& owned, const TJpegPageSettings& settings) {
    std::optional<TEncodedJpegPage> page;
    {
        const TPlainDibRows rows(owned.dib, TPlainDibRows::TDepths::ColourOrIndexed);
        if (rows.Plain() && rows.BitsPerPixel() == 24)
            page =
                EncodeJpegRows(rows.TopRow(), rows.Stride(), rows.Width(), rows.Height(), settings);
        else if (rows.Plain())
            page = encodeIndexedAsColour(rows, settings);
    }
    return pageOrPainted(owned, std::move(page),
                         [&](TBitmap& bitmap) { return EncodeJpegPage(bitmap, settings); });
}

TOcrResult RecognizeDib(TOwnedDib& owned, int dpi, const std::string& languages) {
    {
        const TPlainDibRows rows(owned.dib);
        if (rows.Plain())
            return RecognizeRows(rows.TopRow(), rows.Stride(), rows.Width(), rows.Height(), 3, dpi,
                                 languages);
    }
    TBitmap bitmap;
    TAcquiredPage(owned.number, owned.dib).PaintInto(bitmap);
    return RecognizeBitmap(bitmap, dpi, languages);
}

TEncodedJpegPage EncodeDibCompactly(TOwnedDib& owned, const TJpegPageSettings& settings) {
    std::optional<TEncodedJpegPage> page;
    {
        const TPlainDibRows dib(owned.dib, TPlainDibRows::TDepths::ColourOrIndexed);
        if (dib.Plain()) {
            TPageRows rows;
            rows.topRow = dib.TopRow();
            rows.stride = dib.Stride();
            rows.width = dib.Width();
            rows.height = dib.Height();
            rows.bitsPerPixel = dib.BitsPerPixel();
            for (int i = 0; i < dib.TableSize() && i < 256; ++i)
                rows.table[std::size_t(i)] = {dib.Table()[i].rgbRed, dib.Table()[i].rgbGreen,
                                              dib.Table()[i].rgbBlue};
            page = EncodeCompactRows(rows, settings);
            // An indexed page with colour: its colour JPEG, made from its own rows too.
            if (!page && dib.BitsPerPixel() != 24) page = encodeIndexedAsColour(dib, settings);
        }
    }
    return pageOrPainted(owned, std::move(page),
                         [&](TBitmap& bitmap) { return EncodeCompactPage(bitmap, settings); });
}

std::size_t PdfPageWorkBytes(const TScanOptions& options, HGLOBAL dib) {
    const std::size_t raw = GlobalSize(dib);
    if (!options.deskew && TPlainDibRows(dib).Plain()) return raw;
    const void* block = GlobalLock(dib);
    const std::optional<TDibHeader> header = block ? ReadDibHeader(block, raw) : std::nullopt;
    GlobalUnlock(dib);
    if (!header || header->header.biWidth <= 0) return raw;
    // Made from its own rows a few rows at a time on the encoder's threads; only the recognition
    // and the deskew paint such a page.
    if (!options.deskew && !options.ocr &&
        TPlainDibRows(dib, TPlainDibRows::TDepths::ColourOrIndexed).Plain())
        return raw + JpegRowMakerBytes(header->header.biWidth);
    // A header past any real page asks no more than the budget can ever give.
    const uint64_t bitmap = DibStride(header->header.biWidth, 24) * uint64_t(header->rows);
    return raw + std::size_t(std::min<uint64_t>(bitmap, uint64_t(1) << 40));
}

namespace {

// Rows of an 8- or 1-bit page as the grey the blank test sees in the page painted in colour.
class TIndexedGreyRows {
public:
    explicit TIndexedGreyRows(const TPlainDibRows& rows)
        : rows_(rows), row_(std::size_t(rows.Width())) {
        identity_ = rows.BitsPerPixel() == 8;
        for (int i = 0; i < 256; ++i) {
            const uint8_t* bgr = rows.PaintedColour(i);
            grey_[std::size_t(i)] = BlankTestGrey(bgr[0], bgr[1], bgr[2]);
            identity_ &= grey_[std::size_t(i)] == i;
        }
    }
    const uint8_t* Row(int y) {
        const uint8_t* in = rows_.TopRow() + std::ptrdiff_t(y) * rows_.Stride();
        if (identity_) return in;  // a scanner's grey page: its rows are the greys
        const std::size_t width = row_.size();
        if (rows_.BitsPerPixel() == 8) {
            for (std::size_t x = 0; x < width; ++x) row_[x] = grey_[in[x]];
        } else {
            for (std::size_t x = 0; x < width; ++x) row_[x] = grey_[(in[x / 8] >> (7 - x % 8)) & 1];
        }
        return row_.data();
    }

private:
    const TPlainDibRows& rows_;
    std::vector<uint8_t> row_;
    std::array<uint8_t, 256> grey_{};
    bool identity_ = false;
};

}  // namespace

bool IsBlankDib(HGLOBAL dib, int dpi) {
    {
        const TPlainDibRows rows(dib, TPlainDibRows::TDepths::ColourOrIndexed);
        if (rows.Plain() && rows.BitsPerPixel() == 24)
            return IsBlankPage(rows.TopRow(), rows.Stride(), rows.Width(), rows.Height(), 3, dpi);
        if (rows.Plain()) {
            TIndexedGreyRows grey(rows);
            return IsBlankPage([&](int y) { return grey.Row(y); }, rows.Width(), rows.Height(), 1,
                               dpi);
        }
    }
    TBitmap bitmap;
    TAcquiredPage(0, dib).PaintInto(bitmap);
    return IsBlankPage(bitmap, dpi);
}
