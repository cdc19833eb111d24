#include "cli/pdf_page_work.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "ocr/blank_page.h"
#include "pdf/pdf_compact_image.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dib_header.h"
#include "twain/acquired_pages.h"
#include "twain/plain_dib_rows.h"
#include "twain/twain.h"

TEncodedJpegPage EncodeDibAsJpeg(TOwnedDib& owned, const TJpegPageSettings& settings) {
    std::optional<TEncodedJpegPage> page;
    {
        const TPlainDibRows rows(owned.dib);
        if (rows.Plain())
            page =
                EncodeJpegRows(rows.TopRow(), rows.Stride(), rows.Width(), rows.Height(), settings);
    }
    if (page) {
        owned.Free();
        return std::move(*page);
    }
    TBitmap bitmap;
    TAcquiredPage(owned.number, owned.dib).PaintInto(bitmap);
    owned.Free();
    return EncodeJpegPage(bitmap, settings);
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
        }
    }
    if (page) {
        owned.Free();
        return std::move(*page);
    }
    TBitmap bitmap;
    TAcquiredPage(owned.number, owned.dib).PaintInto(bitmap);
    owned.Free();
    return EncodeCompactPage(bitmap, settings);
}

std::size_t PdfPageWorkBytes(const TScanOptions& options, HGLOBAL dib) {
    const std::size_t raw = GlobalSize(dib);
    using TDepths = TPlainDibRows::TDepths;
    if (!options.deskew) {
        if (TPlainDibRows(dib).Plain()) return raw;
        if (options.compact && !options.ocr && TPlainDibRows(dib, TDepths::ColourOrIndexed).Plain())
            return raw;
    }
    const void* block = GlobalLock(dib);
    const std::optional<TDibHeader> header = block ? ReadDibHeader(block, raw) : std::nullopt;
    GlobalUnlock(dib);
    if (!header || header->header.biWidth <= 0) return raw;
    // A header past any real page asks no more than the budget can ever give.
    const uint64_t bitmap = DibStride(header->header.biWidth, 24) * uint64_t(header->rows);
    return raw + std::size_t(std::min<uint64_t>(bitmap, uint64_t(1) << 40));
}

namespace {

// Rows of an 8- or 1-bit page as the grey the blank test sees in the page painted in colour:
// each index's colour weighed as the test weighs it, an index past the table black.
class TIndexedGreyRows {
public:
    explicit TIndexedGreyRows(const TPlainDibRows& rows)
        : rows_(rows), row_(std::size_t(rows.Width())) {
        std::array<uint8_t, 256> grey{};
        for (int i = 0; i < rows.TableSize() && i < 256; ++i) {
            const RGBQUAD& c = rows.Table()[i];
            grey[std::size_t(i)] = BlankTestGrey(c.rgbBlue, c.rgbGreen, c.rgbRed);
        }
        if (rows.BitsPerPixel() == 8) {
            grey_ = grey;
        } else {
            for (int byte = 0; byte < 256; ++byte)
                for (int bit = 0; bit < 8; ++bit)
                    greyOfByte_[std::size_t(byte * 8 + bit)] = grey[(byte >> (7 - bit)) & 1];
        }
    }
    const uint8_t* Row(int y) {
        const uint8_t* in = rows_.TopRow() + std::ptrdiff_t(y) * rows_.Stride();
        const std::size_t width = row_.size();
        if (rows_.BitsPerPixel() == 8) {
            for (std::size_t x = 0; x < width; ++x) row_[x] = grey_[in[x]];
        } else {
            for (std::size_t x = 0; x < width; x += 8)
                std::memcpy(&row_[x], &greyOfByte_[std::size_t(in[x / 8]) * 8],
                            std::min<std::size_t>(8, width - x));
        }
        return row_.data();
    }

private:
    const TPlainDibRows& rows_;
    std::vector<uint8_t> row_;
    std::array<uint8_t, 256> grey_{};
    std::array<uint8_t, 256 * 8> greyOfByte_{};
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
