// The compact image forms of grey and of black-and-white pages.
#include "pdf/pdf_compact_image.h"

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

TEncodedJpegPage EncodeCompactPage(TBitmap& bitmap, const TJpegPageSettings& settings) {
    RefuseEmptyPage(bitmap.Width(), bitmap.Height());
    if (bitmap.PixelFormat() == pfDevice || bitmap.PixelFormat() == pfCustom)
        bitmap.SetPixelFormat(pf24bit);
    const TPageColours colours = ClassifyPageColours(bitmap);
    if (colours == TPageColours::Colour) return EncodeJpegPage(bitmap, settings);
    TEncodedJpegPage page;
    page.width = bitmap.Width();
    page.height = bitmap.Height();
    page.encoded = true;
    if (colours == TPageColours::Grey) {
        const std::vector<uint8_t> grey = greyRows(bitmap);
        page.form = TEncodedForm::GreyJpeg;
        try {
            page.jpeg = EncodeJpegGrayToMemory(grey.data(), page.width, page.width, page.height,
                                               settings.quality);
        } catch (const std::exception&) {
            page.encoded = false;
        }
    } else {
        const std::vector<uint8_t> g4 =
            EncodeCcittG4(packBits(bitmap, true).data(), page.width, page.height);
        const std::vector<uint8_t> plain = packBits(bitmap, false);
        const std::vector<uint8_t> deflated = DeflatePdfStreamData(plain.data(), plain.size());
        const bool useG4 = g4.size() <= deflated.size();
        const std::vector<uint8_t>& data = useG4 ? g4 : deflated;
        page.form = useG4 ? TEncodedForm::BilevelG4 : TEncodedForm::BilevelFlate;
        page.jpeg.assign(reinterpret_cast<const char*>(data.data()), data.size());
    }
    if (settings.fingerprint) page.fingerprint = BitmapFingerprint(bitmap);
    return page;
}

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
    parms->PutNumber("K", -1);
    parms->PutNumber("Columns", page.width);
    parms->PutNumber("Rows", page.height);
    Dictionary().PutItem("DecodeParms", std::move(parms));
}

std::string TPdfDocument::AddCompactBitmapImage(TBitmap& bitmap) {
    if (JpegQuality == 0) return AddBitmapImage(bitmap);
    TJpegPageSettings settings;
    settings.quality = JpegQuality;
    settings.fingerprint = !NoImageFingerprint;
    settings.encoderThreads = 0;
    return AddEncodedJpegImage(EncodeCompactPage(bitmap, settings));
}
