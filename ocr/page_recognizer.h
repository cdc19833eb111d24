#pragma once
// Recognition of a scanned page's text with the Tesseract engine, one page per worker: each
// worker thread keeps its own engine, made at its first page and reused, and the engine runs
// on the calling thread alone, so the pool decides how many cores recognise.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pdf/pdf_text_layer.h"

class TBitmap;

// The languages recognised when the operator names none.
inline constexpr const char* kDefaultOcrLanguages = "rus+eng";

struct TOcrResult {
    bool failed = false;          // the engine could not read the page; no words
    std::vector<TPdfWord> words;  // reading order, in the page's pixels
};

// The folder the engine's language data is read from: $TESSDATA_PREFIX, else Debian's.
std::string OcrDataFolder();

// Why recognition in these languages ("rus+eng") cannot run, as one line that names the
// Debian package to install; nothing when every language's data is there. Call it before the
// first page.
std::optional<std::string> PrepareOcr(const std::string& languages);

// Top-down rows, rowStride bytes apart (negative for rows stored bottom-up), of 1 (grey) or
// 3 (BGR) bytes a pixel, scanned at dpi (0: unknown, the engine judges it from the text). An
// empty page gives no words.
TOcrResult RecognizeRows(const uint8_t* topRow, std::ptrdiff_t rowStride, int width, int height,
                         int bytesPerPixel, int dpi, const std::string& languages);
// Any bitmap, read as its 24-bit form.
TOcrResult RecognizeBitmap(const TBitmap& bitmap, int dpi, const std::string& languages);
