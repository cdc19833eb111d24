// The compact image forms of grey and of black-and-white pages.
#include "pdf/pdf_compact_image.h"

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

// The page's grey values, one byte a pixel, rows top-down without padding.
std::vector<uint8_t> greyRows(const TBitmap& bitmap) {
    const int width = bitmap.Width(), height = bitmap.Height();
    std::vector<uint8_t> grey(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = bitmap.ScanLine(y);
        uint8_t* out = grey.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x) out[x] = in[3 * x];
    }
    return grey;
}

// 1 bit a pixel, most significant first, each row whole bytes; a black pixel is 1 when
// blackIsOne, else 0.
std::vector<uint8_t> packBits(const TBitmap& bitmap, bool blackIsOne) {
    const int width = bitmap.Width(), height = bitmap.Height();
    const std::size_t rowBytes = std::size_t(width + 7) / 8;
    std::vector<uint8_t> packed(rowBytes * std::size_t(height), blackIsOne ? 0 : 0xFF);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = bitmap.ScanLine(y);
        uint8_t* out = packed.data() + std::size_t(y) * rowBytes;
        for (int x = 0; x < width; ++x)
            if (in[3 * x] == 0) out[x / 8] ^= uint8_t(0x80 >> (x % 8));
    }
    return packed;
}

}  // namespace

TPageColours ClassifyPageColours(const TBitmap& bitmap) {
    if (bitmap.PixelFormat() != pf24bit || bitmap.Width() <= 0 || bitmap.Height() <= 0)
        return TPageColours::Colour;
    bool onlyBlackWhite = true;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, p += 3) {
            if (p[0] != p[1] || p[1] != p[2]) return TPageColours::Colour;
            onlyBlackWhite = onlyBlackWhite && (p[0] == 0 || p[0] == 255);
        }
    }
    return onlyBlackWhite ? TPageColours::BlackWhite : TPageColours::Grey;
}

std::unique_ptr<TPdfImage> TPdfImage::CreateGray(TPdfDocument& document, const TBitmap& bitmap) {
    auto image = std::make_unique<TPdfImage>(document);
    image->pixelWidth_ = bitmap.Width();
    image->pixelHeight_ = bitmap.Height();
    image->Dictionary().PutName("ColorSpace", "DeviceGray");
    const std::vector<uint8_t> grey = greyRows(bitmap);
    if (document.JpegQuality == 0) {
        image->ContentWriter().WriteBytes(grey.data(), grey.size());  // deflated when written
    } else {
        const std::string jpeg = EncodeJpegGrayToMemory(grey.data(), bitmap.Width(), bitmap.Width(),
                                                        bitmap.Height(), document.JpegQuality);
        image->SetFilterName("DCTDecode");
        image->ContentWriter().Flush();
        image->ContentStream().WriteBuffer(jpeg.data(), int64_t(jpeg.size()));
        image->ContentWriter().SyncWithDestination();
    }
    image->putSizeKeys();
    return image;
}

std::unique_ptr<TPdfImage> TPdfImage::CreateBilevel(TPdfDocument& document, const TBitmap& bitmap) {
    auto image = std::make_unique<TPdfImage>(document);
    const int width = bitmap.Width(), height = bitmap.Height();
    image->pixelWidth_ = width;
    image->pixelHeight_ = height;
    image->Dictionary().PutName("ColorSpace", "DeviceGray");
    const std::vector<uint8_t> g4 = EncodeCcittG4(packBits(bitmap, true).data(), width, height);
    const std::vector<uint8_t> plain = packBits(bitmap, false);
    const std::vector<uint8_t> deflated = DeflatePdfStreamData(plain.data(), plain.size());
    // The data goes in coded already: the stream writes it as it is.
    image->SetFilterName("");
    const std::vector<uint8_t>* data = &deflated;
    if (g4.size() <= deflated.size()) {
        data = &g4;
        image->Dictionary().PutName("Filter", "CCITTFaxDecode");
        auto parms = std::make_unique<TPdfDictionary>(nullptr);
        parms->PutNumber("K", -1);
        parms->PutNumber("Columns", width);
        parms->PutNumber("Rows", height);
        image->Dictionary().PutItem("DecodeParms", std::move(parms));
    } else {
        image->Dictionary().PutName("Filter", "FlateDecode");
    }
    image->ContentWriter().Flush();
    image->ContentStream().WriteBuffer(data->data(), int64_t(data->size()));
    image->ContentWriter().SyncWithDestination();
    image->putSizeKeys();
    image->Dictionary().PutNumber("BitsPerComponent", 1);
    return image;
}

std::string TPdfDocument::AddCompactBitmapImage(TBitmap& bitmap) {
    const TPageColours colours = ClassifyPageColours(bitmap);
    if (colours == TPageColours::Colour) return AddBitmapImage(bitmap);
    const TPdfFingerprint fingerprint =
        NoImageFingerprint ? TPdfFingerprint{} : BitmapFingerprint(bitmap);
    if (!NoImageFingerprint) {
        std::string existing = FindImageByFingerprint(fingerprint, bitmap.Width(), bitmap.Height());
        if (!existing.empty()) return existing;
    }
    const std::string name = "VexImg" + std::to_string(xobjectList_->ItemCount());
    std::unique_ptr<TPdfImage> image = colours == TPageColours::Grey
                                           ? TPdfImage::CreateGray(*this, bitmap)
                                           : TPdfImage::CreateBilevel(*this, bitmap);
    image->SetFingerprint(fingerprint);
    AddXObject(name, std::move(image));
    return name;
}
