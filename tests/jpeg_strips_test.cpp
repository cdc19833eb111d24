// A large image is encoded in strips on several threads and joined; the file must be the very
// bytes one call of the library writes for the whole image, whether its rows are in memory or
// made a few at a time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/jpeg/jpeg_encoder.h"
#include "platform/jpeg/jpeg_stitch.h"

namespace {

// The reference: the library alone, with the settings the encoder documents.
std::string encodeOnce(const std::vector<uint8_t>& bgr, std::size_t stride, int width, int height,
                       int quality) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &data, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(bgr.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(data), size);
    std::free(data);
    return out;
}

enum class Content { Page, Noise, Flat, Stripes };

// Pixels that exercise the DC predictor across strip joins: flat areas (differences of 0),
// noise (large AC values, many 0xFF bytes to stuff), hard edges at strip boundaries.
std::vector<uint8_t> makeImage(Content content, int width, int height, std::size_t stride) {
    std::vector<uint8_t> bgr(stride * std::size_t(height), 0);
    uint32_t seed = 0x12345678u + uint32_t(width * 31 + height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bgr.data() + std::size_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            uint8_t b = 255, g = 255, r = 255;
            switch (content) {
                case Content::Page:
                    if ((y / 24) % 3 == 1 && (seed >> 29) < 3) b = g = r = 30;
                    if (y < 200 && x > 40) r = uint8_t(x), g = uint8_t(200 - y), b = 90;
                    break;
                case Content::Noise:
                    b = uint8_t(seed >> 24), g = uint8_t(seed >> 16), r = uint8_t(seed >> 8);
                    break;
                case Content::Flat:
                    b = 12, g = 200, r = 77;
                    break;
                case Content::Stripes:
                    // A new level every 16 rows: each strip starts on a different DC.
                    b = g = r = uint8_t((y / 16) * 37 + x / 64);
                    break;
            }
            row[3 * x] = b, row[3 * x + 1] = g, row[3 * x + 2] = r;
        }
    }
    return bgr;
}

struct Case {
    const char* name;
    Content content;
    int width, height, quality;
};

TEST(JpegStrips, SameBytesAsOneCall) {
    const Case cases[] = {
        {"page A4 at 150 dpi", Content::Page, 1240, 1754, 85},
        {"noise, odd sizes", Content::Noise, 1001, 1537, 90},
        {"noise at quality 100", Content::Noise, 640, 2048, 100},
        {"flat at quality 5", Content::Flat, 333, 2100, 5},
        {"stripes, height a multiple of 16", Content::Stripes, 800, 2048, 75},
        {"stripes, one row past a strip", Content::Stripes, 17, 1025, 50},
        {"narrow and tall", Content::Page, 9, 4000, 85},
        {"too small to split", Content::Noise, 300, 200, 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Padded rows, as a bitmap keeps them.
        const std::size_t stride = (std::size_t(c.width) * 3 + 3) / 4 * 4;
        const std::vector<uint8_t> bgr = makeImage(c.content, c.width, c.height, stride);
        const std::string expected = encodeOnce(bgr, stride, c.width, c.height, c.quality);
        const std::string actual =
            EncodeJpegBgrToMemory(bgr.data(), std::ptrdiff_t(stride), c.width, c.height, c.quality);
        ASSERT_EQ(actual.size(), expected.size());
        EXPECT_TRUE(actual == expected);
        const TJpegRowMaker copyRows = [&](int top, int count, uint8_t* out, std::size_t into) {
            for (int y = top; y < top + count; ++y, out += into)
                std::memcpy(out, bgr.data() + std::size_t(y) * stride, 3 * std::size_t(c.width));
        };
        for (const int threads : {0, 1}) {
            const std::string made =
                EncodeJpegBgrRowsToMemory(copyRows, c.width, c.height, c.quality, threads);
            EXPECT_TRUE(made == expected) << "rows made, threads " << threads;
        }
    }
}

TEST(JpegStrips, WhatTheRowMakerRaisesTheEncodingRaises) {
    const TJpegRowMaker failing = [](int top, int count, uint8_t* out, std::size_t stride) {
        if (top + count > 700) throw std::length_error("no more rows");
        std::memset(out, 128, std::size_t(count) * stride);
    };
    for (const int threads : {0, 1}) {
        SCOPED_TRACE(threads);
        EXPECT_THROW(EncodeJpegBgrRowsToMemory(failing, 300, 1200, 85, threads), std::length_error);
    }
}

TEST(JpegStrips, ForeignFilesAreRefused) {
    const std::size_t stride = 48 * 3;
    const std::vector<uint8_t> bgr = makeImage(Content::Noise, 48, 32, stride);
    const std::string good = encodeOnce(bgr, stride, 48, 32, 85);
    TJpegStripScan scan;
    ASSERT_TRUE(ScanJpegStrip(good, scan));

    const std::string truncated = good.substr(0, good.size() / 2) + "\xFF\xD9";
    std::string marker = good;
    marker.insert(marker.size() - 2, "\xFF\xD0", 2);  // a restart marker inside the data
    const std::string noEnd = good.substr(0, good.size() - 2);
    for (const std::string* bad : {&truncated, static_cast<const std::string*>(&marker), &noEnd}) {
        TJpegStripScan refused;
        EXPECT_FALSE(ScanJpegStrip(*bad, refused));
    }

    // Damaged data is refused or read as some other image, never read past (the sanitizer
    // build watches): a strip file is our own, but a damaged one must not crash the join.
    for (std::size_t at = scan.dataBegin; at + 2 < good.size(); at += 7) {
        std::string damaged = good;
        damaged[at] = char(damaged[at] ^ 0x5A);
        TJpegStripScan any;
        ScanJpegStrip(damaged, any);
        damaged.resize(at);
        damaged += "\xFF\xD9";
        ScanJpegStrip(damaged, any);
    }

    // Strips of different widths do not join.
    const std::vector<uint8_t> narrow = makeImage(Content::Noise, 40, 32, stride);
    const std::string other = encodeOnce(narrow, stride, 40, 32, 85);
    TJpegStripScan otherScan;
    ASSERT_TRUE(ScanJpegStrip(other, otherScan));
    std::string joined;
    EXPECT_FALSE(JoinJpegStrips({good, other}, {scan, otherScan}, 64, joined));
}

}  // namespace
