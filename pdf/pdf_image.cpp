/*
 * Turns page bitmaps into PDF image objects along two paths. The JPEG path runs prepareJpeg, puts
 * a complete JPEG file straight into ContentStream and ends in CompleteJpeg; a picture and a page
 * encoded elsewhere both go this way, in that order. The lossless path sends rows through
 * ContentWriter, bitmaps of 1, 4 or 8 bits as palette indices and the others as RGB. The pixel
 * size is kept in the object from the start, but reaches the dictionary through putSizeKeys only
 * once the data is in.
 */
#include "pdf/pdf_image.h"

#include <vector>

#include "pdf/pdf_array.h"
#include "pdf/pdf_document.h"
#include "pdf/pdf_encoded_page.h"
#include "pdf/pdf_errors.h"
#include "pdf/pdf_text.h"
#include "pdf/pdf_write.h"
#include "platform/gdi/bitmap.h"
#include "platform/jpeg/gdiplus.h"
#include "platform/streams/streams.h"

namespace {

constexpr int kIndexedEntries = 256;

// The 256 palette entries of an indexed bitmap; "TPdfImage" when the palette has fewer.
std::vector<PALETTEENTRY> fullPalette(const TBitmap& bitmap) {
    std::vector<PALETTEENTRY> entries(kIndexedEntries);
    // Through Create only an 8-bit bitmap can fail here, since narrower ones arrive with their
    // palette already filled up.
    if (bitmap.GetPaletteEntries(0, kIndexedEntries, entries.data()) < kIndexedEntries)
        throw EPdfInvalidValue("TPdfImage");
    return entries;
}

// A pf1bit or pf4bit bitmap as pf8bit with the same indices; the palette is filled up to 256
// entries with black, which no index of the source reaches.
void widenToIndexed8(const TBitmap& source, TBitmap& wide) {
    const int bpp = BitsPerPixel(source.PixelFormat());
    wide.SetPixelFormat(pf8bit);
    wide.SetSize(source.Width(), source.Height());
    std::vector<PALETTEENTRY> palette = source.Palette();
    palette.resize(kIndexedEntries, PALETTEENTRY{0, 0, 0, 0});
    wide.SetPalette(std::move(palette));
    const int perByte = 8 / bpp;
    const int mask = (1 << bpp) - 1;
    for (int y = 0; y < source.Height(); ++y) {
        const uint8_t* in = source.ScanLine(y);
        uint8_t* out = wide.ScanLine(y);
        for (int x = 0; x < source.Width(); ++x) {
            // The leftmost pixel sits in the highest bits. At 1 bit, x = 10 reads byte 1 with
            // shift 5; at 4 bits, x = 0 takes shift 4 and x = 1 shift 0.
            const int shift = (perByte - 1 - x % perByte) * bpp;
            out[x] = static_cast<uint8_t>((in[x / perByte] >> shift) & mask);
        }
    }
}

}  // namespace

TPdfImage::TPdfImage(TPdfDocument& document) : TPdfXObject(&document) {
    Dictionary().PutName("Type", "XObject");
    Dictionary().PutName("Subtype", "Image");
}

// 8 bits hold for every form: indices are widened to a byte each, and RGB has a byte per
// component.
void TPdfImage::putSizeKeys() {
    Dictionary().PutNumber("Width", pixelWidth_);
    Dictionary().PutNumber("Height", pixelHeight_);
    Dictionary().PutNumber("BitsPerComponent", 8);
}

std::unique_ptr<TPdfImage> TPdfImage::Create(TPdfDocument& document, TGdipJpegPicture& picture) {
    std::unique_ptr<TPdfImage> image = PrepareJpeg(document, picture);
    image->CompleteJpeg(image->EncodeJpeg(picture));
    return image;
}

std::unique_ptr<TPdfImage> TPdfImage::PrepareJpeg(TPdfDocument& document,
                                                  TGdipJpegPicture& picture) {
    const bool empty = picture.Empty();
    auto image = prepareJpeg(document, empty ? 0 : picture.Width(), empty ? 0 : picture.Height());
    // Must come before EncodeJpeg, which takes the picture as const; at 0 the picture keeps the
    // quality it has.
    if (document.JpegQuality != 0) picture.SetQuality(document.JpegQuality);
    return image;
}

std::unique_ptr<TPdfImage> TPdfImage::prepareJpeg(TPdfDocument& document, int width, int height) {
    auto image = std::make_unique<TPdfImage>(document);
    image->pixelWidth_ = width;
    image->pixelHeight_ = height;
    image->Dictionary().PutName("ColorSpace", "DeviceRGB");
    image->SetFilterName("DCTDecode");
    // The JPEG bytes bypass the writer, so anything it still buffers has to reach the stream
    // before them.
    image->ContentWriter().Flush();
    return image;
}

std::unique_ptr<TPdfImage> TPdfImage::FromEncodedJpeg(TPdfDocument& document,
                                                      const TEncodedJpegPage& page) {
    auto image = prepareJpeg(document, page.empty ? 0 : page.width, page.empty ? 0 : page.height);
    // A refused page skips the write and a short write counts as a failure; both make CompleteJpeg
    // throw, and the unfinished image is freed. An empty page marked encoded passes without data.
    bool written = page.encoded;
    if (written && !page.empty) {
        TMemoryStream& stream = image->ContentStream();
        written =
            stream.Write(page.jpeg.data(), int64_t(page.jpeg.size())) == int64_t(page.jpeg.size());
    }
    image->CompleteJpeg(written);
    image->SetFingerprint(page.fingerprint);
    return image;
}

bool TPdfImage::EncodeJpeg(const TGdipJpegPicture& picture) {
    // The JPEG file goes into the stream data in one write, not through the buffer.
    return picture.Empty() || picture.SaveToStream(ContentStream());
}

void TPdfImage::CompleteJpeg(bool encoded) {
    // An image that claims its size but has no data would be a broken page.
    if (!encoded) throw EPdfInvalidOperation("TPdfImage: the page could not be encoded as JPEG");
    // The stream grew behind the writer's back, so the two are brought in step before anything
    // else uses the writer.
    ContentWriter().SyncWithDestination();
    putSizeKeys();
}

std::unique_ptr<TPdfImage> TPdfImage::Create(TPdfDocument& document, const TBitmap& bitmap) {
    auto image = std::make_unique<TPdfImage>(document);
    image->pixelWidth_ = bitmap.Width();
    image->pixelHeight_ = bitmap.Height();
    const TPixelFormat format = bitmap.PixelFormat();
    if (format == pf1bit || format == pf4bit || format == pf8bit) {
        TBitmap wide;
        const TBitmap* source = &bitmap;
        if (format != pf8bit) {
            widenToIndexed8(bitmap, wide);
            source = &wide;
        }
        image->writeIndexed(*source);
    } else {
        TBitmap converted;
        const TBitmap* source = &bitmap;
        // The caller's bitmap is const, so other formats are converted in a copy, which lives
        // until writeRgb has read it.
        if (format != pf24bit && format != pf32bit) {
            converted.Assign(bitmap);
            converted.SetPixelFormat(pf24bit);
            source = &converted;
        }
        image->writeRgb(*source);
        // Tests the original format, so a bitmap converted to 24 bits above gets no mask. Each
        // component has an equal lower and upper bound, so only the exact key colour is masked
        // out.
        if (format == pf24bit && bitmap.Transparent()) {
            const TColor key = bitmap.TransparentColor();
            const double r = GetRValue(key), g = GetGValue(key), b = GetBValue(key);
            image->Dictionary().PutItem(
                "Mask", std::make_unique<TPdfArray>(
                            nullptr, std::initializer_list<double>{r, r, g, g, b, b}));
        }
    }
    image->putSizeKeys();
    return image;
}

void TPdfImage::writeIndexed(const TBitmap& bitmap) {
    auto space = std::make_unique<TPdfArray>(
        nullptr, std::initializer_list<std::string_view>{"Indexed", "DeviceRGB"});
    // The highest index, not the count: 255 for 256 entries.
    space->AppendItem(std::make_unique<TPdfNumber>(255));
    space->AppendItem(std::make_unique<TPdfRawText>(IndexedPaletteHex(bitmap)));
    Dictionary().PutItem("ColorSpace", std::move(space));
    TPdfWrite& w = ContentWriter();
    // One byte per pixel, so Width bytes leave out the row's padding; this relies on Create
    // passing an 8-bit bitmap.
    for (int y = 0; y < bitmap.Height(); ++y) w.WriteBytes(bitmap.ScanLine(y), bitmap.Width());
}

void TPdfImage::writeRgb(const TBitmap& bitmap) {
    Dictionary().PutName("ColorSpace", "DeviceRGB");
    const int stride = bitmap.PixelFormat() == pf32bit ? 4 : 3;
    TPdfWrite& w = ContentWriter();
    for (int y = 0; y < bitmap.Height(); ++y)
        w.WriteRGB(bitmap.ScanLine(y), stride, bitmap.Width());
}

std::string IndexedPaletteHex(const TBitmap& bitmap) {
    static const char kHex[] = "0123456789ABCDEF";
    const std::vector<PALETTEENTRY> entries = fullPalette(bitmap);
    std::string hex;
    hex.reserve(2 + 7 * kIndexedEntries);
    hex += '<';
    for (const PALETTEENTRY& e : entries) {
        for (const uint8_t c : {e.peRed, e.peGreen, e.peBlue}) {
            // High digit first: red 255, green 128, blue 0 gives FF8000.
            hex += kHex[c >> 4];
            hex += kHex[c & 15];
        }
        hex += ' ';
    }
    hex += '>';
    return hex;
}
