// BMP files: written as the form library writes them, read back with every header field
// checked against the bytes actually present, since cache files and foreign files are input.
#include <QCoreApplication>
#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/pixel_codec.h"
#include "platform/streams/atomic_file.h"
#include "platform/streams/error_text.h"
#include "platform/streams/streams.h"

// Converts between BMP streams and the bitmap's top-down pixel buffer. Loading works out the
// format from the header and any masks, checks that the colour table and rows fit in what is left
// of the stream, and only then allocates and reads. The result is built in locals and moved into
// the bitmap last, so a load that throws leaves the old picture in place. Saving builds all the
// headers in memory, then sends the rows in reverse order. The file-based methods wrap the
// stream-based ones.
static_assert(std::endian::native == std::endian::little, "BMP records are stored as in memory");

namespace {

// The letters BM, bytes 42 4D in the file, read as one little-endian word.
constexpr uint16_t kBmpSignature = 0x4D42;
constexpr uint32_t kBitFields = 3;
// Masks are listed red, green, blue, the order in which the file stores them.
constexpr uint32_t kMask555[3] = {0x7C00, 0x03E0, 0x001F};
constexpr uint32_t kMask565[3] = {0xF800, 0x07E0, 0x001F};
constexpr uint32_t kMask888[3] = {0xFF0000, 0x00FF00, 0x0000FF};

// Never returns, so the switch in formatOf needs no break after it. The reason is translated here,
// at run time; QT_TRANSLATE_NOOP at a call only marks the text for extraction.
[[noreturn]] void invalid(const char* why) {
    throw EInvalidGraphic(QCoreApplication::translate("Bitmap", "Неверный рисунок BMP: %1")
                              .arg(QCoreApplication::translate("Bitmap", why))
                              .toStdString());
}

bool masksEqual(const uint32_t* a, const uint32_t* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// Masks count only when biCompression is kBitFields; with BI_RGB they are ignored, even if a
// longer header carries some.
TPixelFormat formatOf(const BITMAPINFOHEADER& info, const uint32_t* masks) {
    const bool fields = info.biCompression == kBitFields;
    if (info.biCompression != BI_RGB && !fields)
        invalid(QT_TRANSLATE_NOOP("Bitmap", "неподдерживаемое сжатие"));
    switch (info.biBitCount) {
        case 1:
        case 4:
        case 8:
            if (fields) invalid(QT_TRANSLATE_NOOP("Bitmap", "неподдерживаемое сжатие"));
            return info.biBitCount == 1 ? pf1bit : info.biBitCount == 4 ? pf4bit : pf8bit;
        case 16:
            // Without masks a 16-bit BMP means 5-5-5, so 5-6-5 is recognised only by explicit
            // masks. SaveToStream relies on the same rule when it writes pf16bit.
            if (!fields || masksEqual(masks, kMask555)) return pf15bit;
            if (masksEqual(masks, kMask565)) return pf16bit;
            invalid(QT_TRANSLATE_NOOP("Bitmap", "неподдерживаемые цветовые маски"));
        case 24:
            if (fields) invalid(QT_TRANSLATE_NOOP("Bitmap", "неподдерживаемое сжатие"));
            return pf24bit;
        case 32:
            // Rows are copied into the buffer unconverted, so only masks that match the B, G, R, x
            // layout can be accepted.
            if (fields && !masksEqual(masks, kMask888))
                invalid(QT_TRANSLATE_NOOP("Bitmap", "неподдерживаемые цветовые маски"));
            return pf32bit;
        default:
            invalid(QT_TRANSLATE_NOOP("Bitmap", "неподдерживаемое число бит на точку"));
    }
}

}  // namespace

// Only EInvalidGraphic is rewrapped with the file name; errors of the stream itself pass through
// unchanged.
void TBitmap::LoadFromFile(const std::string& path) {
    TFileStream file(path, fmOpenRead | fmShareDenyWrite);
    try {
        LoadFromStream(file);
    } catch (const EInvalidGraphic& error) {
        // The stream does not know the file; the operator needs to.
        throw EInvalidGraphic(
            QCoreApplication::translate("Bitmap", "Не удалось прочитать рисунок из файла %1. %2.")
                .arg(QString::fromStdString(ShownFileName(path)), QString::fromUtf8(error.what()))
                .toStdString());
    }
}

void TBitmap::SaveToFile(const std::string& path) const {
    TAtomicFileWriter writer(path);
    SaveToStream(writer.Stream());
    // Reached only when SaveToStream has returned without throwing.
    writer.Commit();
}

// Offsets count from the position the stream has on entry, so a BMP may follow other data.
// Transparency settings and the brush colour are left as they were.
void TBitmap::LoadFromStream(TStream& stream) {
    const int64_t start = stream.Position();
    const int64_t streamSize = stream.Size();
    if (start < 0 || streamSize < start) invalid(QT_TRANSLATE_NOOP("Bitmap", "данные не читаются"));
    const uint64_t available = uint64_t(streamSize - start);

    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    if (available < sizeof file + sizeof info) invalid(QT_TRANSLATE_NOOP("Bitmap", "файл обрезан"));
    stream.ReadBuffer(&file, sizeof file);
    if (file.bfType != kBmpSignature) invalid(QT_TRANSLATE_NOOP("Bitmap", "это не файл BMP"));
    stream.ReadBuffer(&info, sizeof info);

    const uint32_t headerSize = info.biSize;
    // Besides choosing the known header versions, this list keeps headerSize - 40 within the 84
    // bytes of the rest buffer below.
    if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124) {
        invalid(QT_TRANSLATE_NOOP("Bitmap", "неподдерживаемый заголовок"));
    }
    if (sizeof file + uint64_t(headerSize) > available)
        invalid(QT_TRANSLATE_NOOP("Bitmap", "файл обрезан"));
    uint32_t masks[3] = {0, 0, 0};
    uint64_t tableOffset = sizeof file + headerSize;
    if (headerSize > 40) {
        // The longer headers carry the colour masks themselves, right after the first 40 bytes.
        uint8_t rest[124 - 40];
        stream.ReadBuffer(rest, headerSize - 40);
        if (headerSize >= 52) std::memcpy(masks, rest, sizeof masks);
    } else if (info.biCompression == kBitFields) {
        if (tableOffset + sizeof masks > available)
            invalid(QT_TRANSLATE_NOOP("Bitmap", "файл обрезан"));
        stream.ReadBuffer(masks, sizeof masks);
        // The three masks sit between a 40-byte header and the colour table, which then starts at
        // 14 + 40 + 12 = 66.
        tableOffset += sizeof masks;
    }

    // INT32_MIN has no positive counterpart in an int, so it must be refused before the height is
    // negated.
    if (info.biWidth < 0 || info.biHeight == INT32_MIN)
        invalid(QT_TRANSLATE_NOOP("Bitmap", "неверные размеры"));
    const int width = info.biWidth;
    const bool topDown = info.biHeight < 0;
    const int height = topDown ? -info.biHeight : info.biHeight;
    // Rows without a column, or columns without a row, take no bytes, so the size check below
    // cannot catch them; every caller would then loop over a billion empty rows.
    if ((width == 0) != (height == 0)) invalid("bad dimensions");
    const TPixelFormat format = formatOf(info, masks);

    std::vector<PALETTEENTRY> palette;
    if (info.biBitCount <= 8) {
        // formatOf has already limited the depth to 1, 4 or 8 here. A biClrUsed of 0 means the
        // full table, 256 colours at 8 bits; a shorter table is accepted, a longer one is not.
        const uint32_t maxColours = 1u << info.biBitCount;
        const uint32_t colours = info.biClrUsed == 0 ? maxColours : info.biClrUsed;
        if (colours > maxColours) invalid(QT_TRANSLATE_NOOP("Bitmap", "неверное число цветов"));
        if (tableOffset + 4ull * colours > available)
            invalid(QT_TRANSLATE_NOOP("Bitmap", "файл обрезан"));
        std::vector<RGBQUAD> table(colours);
        stream.SetPosition(start + int64_t(tableOffset));
        stream.ReadBuffer(table.data(), int64_t(4 * colours));
        palette.reserve(colours);
        for (const RGBQUAD& q : table) palette.push_back({q.rgbRed, q.rgbGreen, q.rgbBlue, 0});
    }

    const uint64_t pixelOffset = file.bfOffBits;
    if (pixelOffset < sizeof file + headerSize || pixelOffset > available) {
        invalid(QT_TRANSLATE_NOOP("Bitmap", "неверное смещение точек"));
    }
    const uint64_t stride = BytesPerRow(width, info.biBitCount);
    // Dividing avoids the overflow that stride * height could cause: with 1200 bytes left and 100
    // rows, a stride up to 12 passes. It also keeps a tiny file from demanding a huge buffer, as
    // the pixels can't exceed the bytes present.
    if (height != 0 && stride > (available - pixelOffset) / uint64_t(height)) {
        invalid(QT_TRANSLATE_NOOP("Bitmap", "данные точек обрезаны"));
    }

    // Everything is known to fit in the stream: now the buffer, filled by one read.
    TBitmap loaded;
    loaded.width_ = width;
    loaded.height_ = height;
    loaded.format_ = format;
    loaded.stride_ = std::size_t(stride);
    try {
        loaded.pixels_ = std::make_shared<TPixelBuffer>(std::size_t(stride) * height);
    } catch (const std::bad_alloc&) {
        // Turned into EInvalidGraphic so that LoadFromFile can add the file name to this failure
        // too.
        throw EInvalidGraphic(
            QCoreApplication::translate("Bitmap", "Недостаточно памяти для рисунка").toStdString());
    }
    stream.SetPosition(start + int64_t(pixelOffset));
    uint8_t* pixels = loaded.pixels_->data();
    // Top-down rows already lie in the buffer's own order and padding, so they need no block in
    // between.
    if (topDown) {
        stream.ReadBuffer(pixels, int64_t(stride) * height);
    } else if (stride != 0) {
        // The rows come bottom first: read a block of them at a time, a few reads a page
        // instead of one a row, and each row copied to its place from the block.
        const std::size_t rowsPerBlock = std::max<std::size_t>(1, (1u << 20) / stride);
        // A 2480-pixel row at 24 bits takes 7440 bytes, so a block holds 140 rows and 3508 rows
        // take 26 reads. A row above 1 MB still gets a block of one row, and a small picture gets
        // no more than its own height.
        TPixelBuffer block(std::min<std::size_t>(rowsPerBlock, std::size_t(height)) *
                           std::size_t(stride));
        // The inner loop lowers y, once per row copied; the first row of each block belongs at the
        // current y.
        for (int y = height - 1; y >= 0;) {
            const std::size_t rows = std::min<std::size_t>(rowsPerBlock, std::size_t(y) + 1);
            stream.ReadBuffer(block.data(), int64_t(rows * stride));
            for (std::size_t r = 0; r < rows; ++r, --y) {
                std::memcpy(pixels + std::size_t(y) * stride, block.data() + r * stride,
                            std::size_t(stride));
            }
        }
    }

    // Nothing from here on throws. The buffer is replaced, not overwritten, so bitmaps that share
    // the old one keep their pixels.
    width_ = width;
    height_ = height;
    format_ = format;
    stride_ = loaded.stride_;
    pixels_ = std::move(loaded.pixels_);
    palette_ = std::move(palette);
}

void TBitmap::SaveToStream(TStream& stream) const {
    // Device and custom formats hold 24-bit pixels, so their rows can be written as they are.
    const TPixelFormat format = format_ == pfDevice || format_ == pfCustom ? pf24bit : format_;
    const int bits = BitsPerPixel(format);
    const bool fields = format == pf16bit;
    const std::size_t colours = bits <= 8 ? palette_.size() : 0;
    const std::size_t imageBytes = stride_ * std::size_t(height_);
    // The file header counts bytes in 32 bits.
    if (imageBytes > UINT32_MAX - 2048)
        throw EInvalidGraphic(
            QCoreApplication::translate("Bitmap", "Рисунок слишком велик для файла BMP")
                .toStdString());

    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width_;
    info.biHeight = height_;
    info.biPlanes = 1;
    // 15-bit pixels occupy 16 bits in the file; the missing masks tell a reader that they are
    // 5-5-5.
    info.biBitCount = uint16_t(bits == 15 ? 16 : bits);
    info.biCompression = fields ? kBitFields : BI_RGB;
    info.biSizeImage = uint32_t(imageBytes);
    info.biClrUsed = uint32_t(colours);

    BITMAPFILEHEADER file{};
    file.bfType = kBmpSignature;
    // The pixels follow the headers directly: offset 54 for 24 bits, 66 for pf16bit, 14 + 40 +
    // 1024 = 1078 for 256 colours. The 2048 bytes held back in the size check cover this, so
    // bfSize stays within 32 bits.
    file.bfOffBits = uint32_t(sizeof file + sizeof info + (fields ? 12 : 0) + 4 * colours);
    file.bfSize = uint32_t(file.bfOffBits + imageBytes);

    std::vector<uint8_t> head(file.bfOffBits);
    std::memcpy(head.data(), &file, sizeof file);
    std::memcpy(head.data() + sizeof file, &info, sizeof info);
    uint8_t* table = head.data() + sizeof file + sizeof info;
    if (fields) {
        std::memcpy(table, kMask565, sizeof kMask565);
        table += sizeof kMask565;
    }
    for (std::size_t i = 0; i < colours; ++i) {
        // The file stores blue first while PALETTEENTRY starts with red, the reverse of the swap
        // made on loading.
        const RGBQUAD q{palette_[i].peBlue, palette_[i].peGreen, palette_[i].peRed, 0};
        std::memcpy(table + 4 * i, &q, 4);
    }
    stream.WriteBuffer(head.data(), int64_t(head.size()));

    // Rows go out bottom-up, gathered into blocks so a page costs a few writes, not thousands.
    if (imageBytes == 0) return;
    // The return for an empty image comes first because stride_ would be 0 here and the division
    // would fail.
    const std::size_t rowsPerBlock = std::max<std::size_t>(1, (1u << 20) / stride_);
    std::vector<uint8_t> block(std::min<std::size_t>(rowsPerBlock, std::size_t(height_)) * stride_);
    int y = height_ - 1;
    while (y >= 0) {
        std::size_t filled = 0;
        for (std::size_t n = 0; n < rowsPerBlock && y >= 0; ++n, --y) {
            // Reads the buffer directly, so saving never unshares pixels held in common with
            // another bitmap.
            std::memcpy(block.data() + filled, pixels_->data() + std::size_t(y) * stride_, stride_);
            filled += stride_;
        }
        // The last block may be partly filled, so only the bytes gathered in this round are
        // written.
        stream.WriteBuffer(block.data(), int64_t(filled));
    }
}
