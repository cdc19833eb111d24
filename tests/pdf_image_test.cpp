/*
 * Checks that bitmaps added to a PDF document are fingerprinted, shared and written as expected.
 * The fingerprint tests recompute the hash independently from a flat byte vector and compare it
 * with what the mixer, the bitmap function and the row-by-row helper return. The document tests
 * build a small bitmap, add it, look the image up by the returned name, and compare its contents
 * or its serialised form with exact bytes. The fixture gives each of its tests a fresh document
 * with the imaging layer started. Tests that leave JpegQuality unset exercise lossless storage;
 * JPEG output needs it set before the bitmap is added.
 */
#include "pdf/pdf_image.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pdf/pdf_document.h"
#include "platform/gdi/bitmap.h"
#include "platform/jpeg/gdiplus.h"
#include "platform/streams/streams.h"

namespace {

// The fingerprint as defined: XXH3-128 seeded with the bits a pixel over all the bytes at once.
TPdfFingerprint referenceFingerprint(const std::vector<uint8_t>& bytes, int bitsPerPixel) {
    // The depth is the seed, so equal bytes read at different depths give different fingerprints.
    const XXH128_hash_t digest =
        XXH3_128bits_withSeed(bytes.data(), bytes.size(), XXH64_hash_t(bitsPerPixel));
    TPdfFingerprint f;
    // Lanes run from the least significant word up: a low64 of 0x1122334455667788 gives lane 0 =
    // 0x55667788 and lane 1 = 0x11223344, then high64 is split the same way.
    f.Lanes = {uint32_t(digest.low64), uint32_t(digest.low64 >> 32), uint32_t(digest.high64),
               uint32_t(digest.high64 >> 32)};
    return f;
}

// Lays a bitmap out in the order the fingerprint is defined on: the palette entries at four bytes
// each, then the rows from top to bottom without their padding.
TPdfFingerprint referenceFingerprint(const TBitmap& bitmap) {
    const int bpp = BitsPerPixel(bitmap.PixelFormat());
    std::vector<uint8_t> bytes;
    const auto& palette = bitmap.Palette();
    const auto* entries = reinterpret_cast<const uint8_t*>(palette.data());
    bytes.insert(bytes.end(), entries, entries + palette.size() * 4);
    // Rounds up to whole bytes: 33 pixels at 24 bits take 99 bytes, 10 pixels at 1 bit take 2.
    const std::size_t rowBytes = (std::size_t(bitmap.Width()) * bpp + 7) / 8;
    for (int y = 0; y < bitmap.Height(); ++y)
        bytes.insert(bytes.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + rowBytes);
    return referenceFingerprint(bytes, bpp);
}

// The fixed seed makes every run use the same bytes, so a failing case can be repeated. Each byte
// is the low eight bits of one draw.
std::vector<uint8_t> randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

// A pf24bit bitmap whose pixel (x, y) is (blue, green, red) = (x, y, x + y + seed).
void fillRgb(TBitmap& bitmap, int width, int height, int seed = 0) {
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            // Each channel wraps at 256, and writing stops at 3 * width, so padding bytes keep
            // whatever the bitmap put there.
            row[3 * x] = uint8_t(x);
            row[3 * x + 1] = uint8_t(y);
            row[3 * x + 2] = uint8_t(x + y + seed);
        }
    }
}

// Serialises an object to memory exactly as the writer emits it, dictionary and stream data
// included.
std::string valueOf(TPdfObject& object) {
    TMemoryStream out;
    TPdfWrite writer(out, 1252);
    object.WriteValue(writer);
    // The flush has to come before the memory is read, or bytes still held by the writer could be
    // missing from the result.
    writer.Flush();
    // The length is passed explicitly because image data may contain zero bytes.
    return std::string(reinterpret_cast<const char*>(out.Memory()), out.Size());
}

// Gives the contents before any FlateDecode compression, so lossless tests can index pixels in it
// even when the written form is compressed.
std::string dataOf(TPdfStream& stream) {
    return stream.ContentWriter().ContentsAsText();
}

// The name must belong to a TPdfImage already in the document, because the result of the cast is
// dereferenced at once.
TPdfImage& imageNamed(TPdfDocument& doc, const std::string& name) {
    return *dynamic_cast<TPdfImage*>(doc.FindXObject(name));
}

class PdfImage : public ::testing::Test {
protected:
    void SetUp() override { GdiplusStartupLayer(); }
    void TearDown() override { GdiplusShutdownLayer(); }
    // Built before SetUp runs and destroyed after TearDown, so it outlives the started imaging
    // layer at both ends.
    TPdfDocument doc;
};

TEST(PdfFingerprint, ChunksCutAnyWayGiveTheValueOfAllTheBytes) {
    const std::vector<uint8_t> bytes = randomBytes(100000, 7);
    // The sizes sit on and beside 64 and 256, where a mixer that buffers blocks is likeliest to
    // slip, and run from single bytes to everything in one call.
    for (const std::size_t chunk : {1u, 3u, 63u, 64u, 65u, 255u, 256u, 1023u, 7440u, 100000u}) {
        TPdfFingerprintMixer mixer(24);
        // The last chunk is usually shorter: at 7440 bytes, thirteen full chunks cover 96720 and
        // the fourteenth holds 3280.
        for (std::size_t at = 0; at < bytes.size(); at += chunk)
            mixer.Mix(bytes.data() + at, std::min(chunk, bytes.size() - at));
        EXPECT_EQ(mixer.Result(), referenceFingerprint(bytes, 24)) << chunk;
    }
    // Mix is never called here, so the result must equal the hash of zero bytes.
    TPdfFingerprintMixer nothing(8);
    EXPECT_EQ(nothing.Result(), referenceFingerprint({}, 8));
    EXPECT_FALSE(nothing.Result() == TPdfFingerprintMixer(1).Result()) << "seeded by the format";
}

// Pages that differ as a scanner or a careless copy would make them: a bit anywhere, rows or
// aligned blocks swapped, a byte moved, a row shifted. No two may share a fingerprint.
TEST(PdfFingerprint, NearlyIdenticalPagesAllDiffer) {
    // A row is 183 bytes, not a multiple of 16 or 64, so row starts fall at changing offsets
    // within the hash's blocks.
    constexpr std::size_t rowBytes = 3 * 61, rows = 40;
    const std::vector<uint8_t> page = randomBytes(rowBytes * rows, 11);
    // A uniform page leaves a flipped bit as the only irregularity. It gets no swapped variants,
    // since exchanging equal bytes would reproduce the same page.
    const std::vector<uint8_t> flat(rowBytes * rows, 0xFF);
    std::vector<std::vector<uint8_t>> variants = {page, flat};
    // Four positions, two bits and two base pages add 16 variants to the first two; the six built
    // further down bring the total to 24, or 276 pairs to compare.
    for (const std::size_t at :
         {std::size_t(0), rowBytes - 1, rowBytes * rows / 2, page.size() - 1})
        for (const int bit : {0, 7}) {
            variants.push_back(page);
            variants.back()[at] ^= uint8_t(1 << bit);
            variants.push_back(flat);
            variants.back()[at] ^= uint8_t(1 << bit);
        }
    // Works on a copy, so the base stays intact for the next variant. The two ranges must not
    // overlap: a + length may reach b but not pass it.
    auto swapped = [&](const std::vector<uint8_t>& base, std::size_t a, std::size_t b,
                       std::size_t length) {
        std::vector<uint8_t> v = base;
        std::swap_ranges(v.begin() + a, v.begin() + a + length, v.begin() + b);
        return v;
    };
    variants.push_back(swapped(page, 0, rowBytes, rowBytes));  // two rows
    variants.push_back(swapped(page, 0, 16 * 5, 16));          // two aligned 16-byte blocks
    variants.push_back(swapped(page, 64, 128, 64));            // two 64-byte stripes
    variants.push_back(swapped(page, 1, 2, 1));                // two neighbour bytes
    // Rotating row 3 by three bytes brings its last pixel to the front, so the row keeps the same
    // bytes and only their positions change.
    std::vector<uint8_t> shifted = page;                       // a row one pixel right
    std::rotate(shifted.begin() + 3 * rowBytes, shifted.begin() + 4 * rowBytes - 3,
                shifted.begin() + 4 * rowBytes);
    variants.push_back(shifted);
    std::vector<uint8_t> cancelling = page;  // changes that cancel in a sum of 16-byte words
    cancelling[10] += 1;
    cancelling[10 + 16] -= 1;
    variants.push_back(cancelling);

    std::vector<TPdfFingerprint> seen;
    for (std::size_t i = 0; i < variants.size(); ++i) {
        // Pages are fed row by row, as a caller with padded rows would do; the chunk test above
        // shows that the cut does not affect the value.
        TPdfFingerprintMixer mixer(24);
        for (std::size_t y = 0; y < rows; ++y)
            mixer.Mix(variants[i].data() + y * rowBytes, rowBytes);
        const TPdfFingerprint f = mixer.Result();
        for (std::size_t j = 0; j < seen.size(); ++j)
            EXPECT_FALSE(seen[j] == f) << "variants " << j << " and " << i;
        seen.push_back(f);
    }
}

TEST_F(PdfImage, FingerprintCoversPaletteAndRowPixelsButNotPadding) {
    TBitmap rgb;
    fillRgb(rgb, 33, 5);  // 99-byte rows padded to 100
    EXPECT_EQ(BitmapFingerprint(rgb), referenceFingerprint(rgb));
    // A reused buffer may hold anything in a row's padding: the same pixels still match.
    TBitmap stalePadding;
    stalePadding.Assign(rgb);
    // Pixels fill bytes 0 to 98, so byte 99 is the row's only padding byte.
    stalePadding.ScanLine(2)[99] = 0x5A;
    EXPECT_EQ(BitmapFingerprint(stalePadding), BitmapFingerprint(rgb));

    TBitmap indexed;
    indexed.SetPixelFormat(pf8bit);
    indexed.SetSize(3, 2);
    indexed.ScanLine(1)[2] = 7;
    EXPECT_EQ(BitmapFingerprint(indexed), referenceFingerprint(indexed));
    TBitmap otherPalette;
    otherPalette.Assign(indexed);
    std::vector<PALETTEENTRY> palette = indexed.Palette();
    // One bit of one palette entry changes while the pixels stay the same, so only the palette
    // bytes can separate the two fingerprints.
    palette[200].peRed ^= 1;
    otherPalette.SetPalette(palette);
    EXPECT_NE(BitmapFingerprint(otherPalette), BitmapFingerprint(indexed));
}

// Rows mixed as an encoder reports them (in order, in pieces out of order, not at all) give the
// bitmap's own fingerprint.
TEST_F(PdfImage, RowsMixedAsReadGiveTheBitmapsFingerprint) {
    TBitmap rgb;
    fillRgb(rgb, 33, 50);
    const TBitmap& rows = rgb;
    // Measured between row addresses, so it includes the padding that the 99 pixel bytes leave
    // out.
    const std::ptrdiff_t stride = rows.ScanLine(1) - rows.ScanLine(0);
    // Each pair is a first row and a row count. The fourth list reports rows 32 to 47 before 16 to
    // 31 and never mentions 48 and 49, so Finish must still account for rows that came early or
    // not at all.
    const std::vector<std::vector<std::pair<int, int>>> reports = {
        {},
        {{0, 16}, {16, 16}, {32, 16}, {48, 2}},
        {{0, 50}},
        {{0, 16}, {32, 16}, {16, 16}},
        {{16, 16}, {0, 16}}};
    for (const auto& report : reports) {
        TPdfRowsFingerprint mixed(24, rows.ScanLine(0), stride, 99, 50);
        for (const auto& [first, count] : report) mixed.RowsRead(first, count);
        EXPECT_EQ(mixed.Finish(), BitmapFingerprint(rgb)) << report.size() << " reports";
    }
}

TEST_F(PdfImage, IdenticalBitmapsShareOneImage) {
    doc.JpegQuality = 85;
    TBitmap a, b, c;
    fillRgb(a, 16, 8);
    fillRgb(b, 16, 8);
    fillRgb(c, 16, 8);
    c.ScanLine(7)[47] ^= 1;  // one byte of the last pixel

    TPdfPage* first = doc.AddPage();
    EXPECT_EQ(doc.AddBitmapImage(a), "VexImg0");
    doc.Canvas()->DrawXObject(0, 0, 595, 842, "VexImg0");
    // Counted once the first image exists, so the second page can show that it adds only its own
    // two entries.
    const int entries = doc.Xref().EntryCount();
    TPdfPage* second = doc.AddPage();
    doc.JpegQuality = 40;  // takes no part in the comparison
    EXPECT_EQ(doc.AddBitmapImage(b), "VexImg0");
    doc.Canvas()->DrawXObject(0, 0, 595, 842, "VexImg0");
    EXPECT_EQ(doc.Xref().EntryCount(), entries + 2) << "a page and its contents, no image";
    for (TPdfPage* page : {first, second})
        EXPECT_EQ(valueOf(*page->DictionaryByKey("Resources")->DictionaryByKey("XObject")),
                  "<</VexImg0 6 0 R>>");
    doc.AddPage();
    EXPECT_EQ(doc.AddBitmapImage(c), "VexImg1");
    EXPECT_EQ(doc.XObjectList().ItemCount(), 2);

    // Both shapes hold 384 bytes without padding (8 rows of 48, 16 rows of 24), and the
    // fingerprint includes neither width nor height, so the dimensions must be compared as well.
    TBitmap rotated;  // the same bytes in another shape is another image
    rotated.Assign(a);
    rotated.SetSize(8, 16);
    EXPECT_EQ(doc.AddBitmapImage(rotated), "VexImg2");
    // The cast selects the pointer overload; a null bitmap yields an empty name instead of an
    // exception.
    EXPECT_EQ(doc.AddBitmapImage(static_cast<TBitmap*>(nullptr)), "");
}

TEST_F(PdfImage, DeviceBitmapsAreFingerprintedAsTwentyFourBit) {
    TBitmap rgb, device;
    fillRgb(rgb, 5, 3);
    device.SetSize(5, 3);  // no format chosen: the device format
    for (int y = 0; y < 3; ++y) std::memcpy(device.ScanLine(y), rgb.ScanLine(y), 15);
    EXPECT_EQ(doc.AddBitmapImage(rgb), "VexImg0");
    EXPECT_EQ(doc.AddBitmapImage(device), "VexImg0");
    // Adding a device-format bitmap changes the caller's own object to 24 bits, unlike the 16-bit
    // bitmap in the next test, which keeps its format.
    EXPECT_EQ(device.PixelFormat(), pf24bit);
}

TEST_F(PdfImage, OtherFormatsAreStoredAsRgbWithoutMask) {
    TBitmap high;
    high.SetPixelFormat(pf16bit);
    high.SetSize(3, 2);
    high.SetTransparent(true);
    TPdfImage& image = imageNamed(doc, doc.AddBitmapImage(high));
    // Three bytes for each of the 3 x 2 pixels, 18 in all, shows the 16-bit pixels were widened
    // before storage.
    EXPECT_EQ(dataOf(image).size(), 3u * 3 * 2);
    const std::string text = valueOf(image);
    EXPECT_EQ(text.find("/Mask"), std::string::npos);
    EXPECT_NE(text.find("/ColorSpace/DeviceRGB/Width 3/Height 2"), std::string::npos);
    EXPECT_EQ(high.PixelFormat(), pf16bit) << "the caller's bitmap is left as it was";
}

TEST_F(PdfImage, WithoutFingerprintsEveryBitmapIsNew) {
    doc.NoImageFingerprint = true;
    TBitmap a;
    fillRgb(a, 4, 4);
    EXPECT_EQ(doc.AddBitmapImage(a), "VexImg0");
    EXPECT_EQ(doc.AddBitmapImage(a), "VexImg1");
    // With fingerprints off the value stays zero, so even the same bitmap object added twice
    // becomes two images.
    EXPECT_TRUE(imageNamed(doc, "VexImg0").Fingerprint().IsZero());
}

TEST_F(PdfImage, JpegFormHoldsACompleteJpegFile) {
    doc.JpegQuality = 85;
    TBitmap page;
    fillRgb(page, 40, 30);
    const std::string name = doc.AddBitmapImage(page);
    TPdfImage& image = imageNamed(doc, name);
    EXPECT_EQ(image.Kind(), TPdfObjectKind::Indirect);
    const std::string data = dataOf(image);
    // Must stop the test on failure: with fewer than two bytes, data.size() - 2 below would wrap
    // round.
    ASSERT_GT(data.size(), 4u);
    // A JPEG file opens with the start-of-image marker FF D8 and closes with the end-of-image
    // marker FF D9.
    EXPECT_EQ(data.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(data.substr(data.size() - 2), "\xFF\xD9");
    const std::string text = valueOf(image);
    EXPECT_EQ(text, "<</Length " + std::to_string(data.size()) +
                        "/Type/XObject/Subtype/Image/ColorSpace/DeviceRGB/Width 40/Height 30"
                        "/BitsPerComponent 8/Name/VexImg0/Filter/DCTDecode>>\nstream\n" +
                        data + "endstream");
}

TEST_F(PdfImage, JpegQualityReachesTheEncoder) {
    TBitmap page;
    fillRgb(page, 64, 64);
    // Replaces the smooth fill with values that jump by 37 from byte to byte, giving fine detail
    // whose encoded size depends strongly on quality.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 192; ++x) page.ScanLine(y)[x] = uint8_t(x * 37 + y * 11);
    // Two documents are needed because quality takes no part in matching: in one document the
    // second call would return the first image.
    TPdfDocument low, high;
    low.JpegQuality = 10;
    high.JpegQuality = 95;
    const std::size_t lowSize = dataOf(imageNamed(low, low.AddBitmapImage(page))).size();
    const std::size_t highSize = dataOf(imageNamed(high, high.AddBitmapImage(page))).size();
    EXPECT_LT(lowSize, highSize);
}

TEST_F(PdfImage, WithoutTheImagingLibraryTheImageIsEmpty) {
    // Stops the layer that SetUp started; TearDown calls the shutdown again, so a repeated call
    // has to be tolerated.
    GdiplusShutdownLayer();
    doc.JpegQuality = 85;
    TBitmap page;
    fillRgb(page, 4, 4);
    TPdfImage& image = imageNamed(doc, doc.AddBitmapImage(page));
    // The image is still registered and named, but with no data and with zero dimensions in place
    // of 4 x 4.
    EXPECT_EQ(valueOf(image),
              "<</Length 0/Type/XObject/Subtype/Image/ColorSpace/DeviceRGB/Width 0/Height 0"
              "/BitsPerComponent 8/Name/VexImg0/Filter/DCTDecode>>\nstream\nendstream");
}

TEST_F(PdfImage, LosslessRgbRowsComeOutRedGreenBlue) {
    TBitmap two;
    two.SetPixelFormat(pf24bit);
    two.SetSize(2, 1);
    const uint8_t pixels[] = {1, 2, 3, 4, 5, 6};
    std::memcpy(two.ScanLine(0), pixels, 6);
    TPdfImage& image = imageNamed(doc, doc.AddBitmapImage(two));
    EXPECT_EQ(dataOf(image), std::string("\x03\x02\x01\x06\x05\x04", 6));
    // Six bytes are written without a filter, whereas the 1980-byte image in the next test gets
    // FlateDecode.
    EXPECT_EQ(valueOf(image),
              "<</Length 6/Type/XObject/Subtype/Image/ColorSpace/DeviceRGB/Width 2/Height 1"
              "/BitsPerComponent 8/Name/VexImg0>>\nstream\n\x03\x02\x01\x06\x05\x04"
              "endstream");

    TBitmap wide;
    wide.SetPixelFormat(pf32bit);
    wide.SetSize(2, 1);
    // The fourth byte of each 32-bit pixel is dropped; 0xEE would show up in the output if it
    // leaked through.
    const uint8_t quads[] = {1, 2, 3, 0xEE, 4, 5, 6, 0xEE};
    std::memcpy(wide.ScanLine(0), quads, 8);
    EXPECT_EQ(dataOf(imageNamed(doc, doc.AddBitmapImage(wide))),
              std::string("\x03\x02\x01\x06\x05\x04", 6));
}

TEST_F(PdfImage, LosslessRowsSkipThePaddingAndCompress) {
    TBitmap page;
    fillRgb(page, 33, 20);
    TPdfImage& image = imageNamed(doc, doc.AddBitmapImage(page));
    const std::string data = dataOf(image);
    // Rows of 99 bytes give 1980; with padding kept there would be 2000. The index on the next
    // line relies on this size.
    ASSERT_EQ(data.size(), 33u * 3 * 20);
    EXPECT_EQ(uint8_t(data[3 * 33 * 19 + 3 * 5]), uint8_t(5 + 19));  // red of (5, 19)
    EXPECT_NE(valueOf(image).find("/Filter/FlateDecode>>"), std::string::npos);
}

TEST_F(PdfImage, TransparentRgbBitmapGetsAColourKeyMask) {
    TBitmap page;
    fillRgb(page, 2, 2);
    page.SetTransparent(true);
    // Each component becomes a range with equal ends, so 10, 20, 30 turns into 10 10 20 20 30 30
    // and masks exactly that colour.
    page.SetTransparentColor(RGB(10, 20, 30));
    const std::string text = valueOf(imageNamed(doc, doc.AddBitmapImage(page)));
    EXPECT_NE(text.find("/ColorSpace/DeviceRGB/Mask[10 10 20 20 30 30]/Width 2"), std::string::npos)
        << text;
}

TEST_F(PdfImage, PaletteBitmapsBecomeIndexedImages) {
    TBitmap grey;
    grey.SetPixelFormat(pf8bit);
    grey.SetSize(3, 2);
    std::vector<PALETTEENTRY> palette(256);
    for (int i = 0; i < 256; ++i) palette[i] = {uint8_t(i), uint8_t(255 - i), 0x0A, 0};
    grey.SetPalette(palette);
    const uint8_t rows[2][3] = {{0, 1, 2}, {255, 128, 7}};
    for (int y = 0; y < 2; ++y) std::memcpy(grey.ScanLine(y), rows[y], 3);

    const std::string hex = IndexedPaletteHex(grey);
    // 256 entries of six hex digits and a space make 1792, plus the two angle brackets.
    EXPECT_EQ(hex.size(), 1794u);
    EXPECT_EQ(hex.substr(0, 22), "<00FF0A 01FE0A 02FD0A ");
    EXPECT_EQ(hex.substr(hex.size() - 8), "FF000A >");

    TPdfImage& image = imageNamed(doc, doc.AddBitmapImage(grey));
    EXPECT_EQ(dataOf(image), std::string("\x00\x01\x02\xFF\x80\x07", 6));
    const std::string text = valueOf(image);
    EXPECT_NE(text.find("/ColorSpace[/Indexed/DeviceRGB 255 " + hex + "]/Width 3/Height 2"),
              std::string::npos);
}

TEST_F(PdfImage, FewBitIndexedBitmapsKeepTheirIndices) {
    TBitmap mono;
    mono.SetPixelFormat(pf1bit);
    mono.SetSize(10, 1);
    mono.SetPalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
    mono.ScanLine(0)[0] = 0xA0;  // pixels 0 and 2 white
    mono.ScanLine(0)[1] = 0x40;  // pixel 9 white
    TPdfImage& image = imageNamed(doc, doc.AddBitmapImage(mono));
    // One-bit pixels are unpacked to one index a byte, so ten pixels give ten bytes where the
    // bitmap row used two.
    EXPECT_EQ(dataOf(image), std::string("\x01\x00\x01\x00\x00\x00\x00\x00\x00\x01", 10));
    // The written table always runs to index 255; here the entries after the bitmap's two colours
    // are filled with black.
    EXPECT_NE(valueOf(image).find("255 <000000 FFFFFF 000000 "), std::string::npos);
}

TEST_F(PdfImage, ShortPaletteIsRefused) {
    TBitmap grey;
    grey.SetPixelFormat(pf8bit);
    grey.SetSize(2, 2);
    // Sixteen entries cannot cover every 8-bit index, so the bitmap is refused, unlike the
    // two-entry palette of a 1-bit bitmap above.
    grey.SetPalette(std::vector<PALETTEENTRY>(16));
    try {
        doc.AddBitmapImage(grey);
        // Reached only when nothing was thrown, which would otherwise let the test pass.
        ADD_FAILURE();
    } catch (const EPdfInvalidValue& e) {
        EXPECT_STREQ(e.what(), "TPdfImage");
    }
}

// Turns an expected exception into its text so that it can be compared in one line. Other
// exception types pass through and fail the test.
template <class F>
std::string messageOf(F&& f) {
    try {
        f();
    } catch (const EPdfInvalidValue& e) {
        return e.what();
    }
    return "no error";
}

TEST_F(PdfImage, RegistryReportsItsMisuse) {
    EXPECT_EQ(messageOf([&] { doc.RegisterXObject(static_cast<TPdfXObject*>(nullptr), "A"); }),
              "RegisterXObject: no AObject");
    EXPECT_EQ(messageOf([&] { doc.RegisterXObject(std::make_unique<TPdfXObject>(&doc), "A"); }),
              "RegisterXObject: no XObject");
    EXPECT_EQ(doc.RegisterXObject(std::make_unique<TPdfImage>(doc), "VexImg0"), 0);
    auto* first = doc.FindXObject("VexImg0");
    ASSERT_NE(first, nullptr);
    // Registering an object again under another name returns -1 and does not throw, unlike the
    // duplicate names below.
    EXPECT_EQ(doc.RegisterXObject(first, "Other"), -1) << "already named";
    EXPECT_EQ(messageOf([&] { doc.RegisterXObject(std::make_unique<TPdfImage>(doc), "VexImg0"); }),
              "RegisterXObject: dup name VexImg0");
    EXPECT_EQ(messageOf([&] { doc.AddXObject("VexImg0", std::make_unique<TPdfImage>(doc)); }),
              "AddXObject: dup name VexImg0");
    auto noSubtype = std::make_unique<TPdfXObject>(&doc);
    // Only /Type is set, leaving the object without a /Subtype, and AddXObject rejects it with the
    // same message as a null object.
    noSubtype->Dictionary().PutName("Type", "XObject");
    EXPECT_EQ(messageOf([&] { doc.AddXObject("X", std::move(noSubtype)); }),
              "AddXObject: invalid TPdfImage X");
    EXPECT_EQ(messageOf([&] { doc.AddXObject("Y", nullptr); }), "AddXObject: invalid TPdfImage Y");
    // Index 1 shows that the refused calls above left nothing in the list: only VexImg0 precedes
    // it.
    EXPECT_EQ(doc.AddXObject("Z", std::make_unique<TPdfImage>(doc)), 1);
    EXPECT_EQ(doc.FindXObject("Missing"), nullptr);
    EXPECT_EQ(doc.FindXObject("Z")->Kind(), TPdfObjectKind::Indirect);
}

}  // namespace
