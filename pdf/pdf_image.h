#pragma once
// TPdfImage: an image XObject made from a page bitmap, either as a complete JPEG file
// (/DCTDecode) or as raw RGB rows or palette indices that the stream writer compresses.
#include <memory>

#include "pdf/pdf_fingerprint.h"
#include "pdf/pdf_stream.h"

class TBitmap;
class TGdipJpegPicture;
class TPdfDocument;
struct TEncodedJpegPage;

class TPdfImage : public TPdfXObject {
public:
    // The JPEG form: quality from the document unless it is 0. An empty picture gives
    // /Width 0 /Height 0 and no data.
    static std::unique_ptr<TPdfImage> Create(TPdfDocument& document, TGdipJpegPicture& picture);
    // The JPEG form in three steps, so the encoding can run beside other work: Prepare sets
    // the dictionary and the quality, EncodeJpeg writes the JPEG file into the stream data and
    // touches nothing but this image and the picture, CompleteJpeg finishes the dictionary.
    static std::unique_ptr<TPdfImage> PrepareJpeg(TPdfDocument& document,
                                                  TGdipJpegPicture& picture);
    bool EncodeJpeg(const TGdipJpegPicture& picture);
    void CompleteJpeg(bool encoded);
    // The JPEG form of a page encoded elsewhere, complete: the same object the three steps make
    // of the page. A page the encoder refused raises EPdfInvalidOperation, as CompleteJpeg does.
    static std::unique_ptr<TPdfImage> FromEncodedJpeg(TPdfDocument& document,
                                                      const TEncodedJpegPage& page);
    // The lossless form. A palette bitmap without 256 entries raises EPdfInvalidValue
    // "TPdfImage".
    static std::unique_ptr<TPdfImage> Create(TPdfDocument& document, const TBitmap& bitmap);

    int PixelWidth() const { return pixelWidth_; }
    int PixelHeight() const { return pixelHeight_; }
    const TPdfFingerprint& Fingerprint() const { return fingerprint_; }
    void SetFingerprint(const TPdfFingerprint& fingerprint) { fingerprint_ = fingerprint; }

    explicit TPdfImage(TPdfDocument& document);

private:
    static std::unique_ptr<TPdfImage> prepareJpeg(TPdfDocument& document, int width, int height);
    void putSizeKeys();
    void writeIndexed(const TBitmap& bitmap);
    void writeRgb(const TBitmap& bitmap);

    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
    TPdfFingerprint fingerprint_;
};

// "<RRGGBB RRGGBB ... >": 256 entries of three two-digit upper-case components, each entry
// followed by a blank; 1794 characters.
std::string IndexedPaletteHex(const TBitmap& bitmap);
