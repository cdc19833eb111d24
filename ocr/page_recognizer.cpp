#include "ocr/page_recognizer.h"

#include <omp.h>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/gdi/bitmap.h"

namespace {

// Rows below the engine's own minimum make no sense as text; it refuses them anyway.
constexpr int kMinimumResolution = 70;

struct TWorkerEngine {
    std::string languages;
    std::unique_ptr<tesseract::TessBaseAPI> api;
};

// Made at a worker's first page, kept for its later ones: loading the language data costs
// about as long as reading a page.
tesseract::TessBaseAPI* workerEngine(const std::string& languages) {
    thread_local TWorkerEngine engine;
    if (engine.api && engine.languages == languages) return engine.api.get();
    // The engine parallelises inside a page with OpenMP, whose limits are each thread's own:
    // no parallel level on this worker keeps the page on it, as OMP_THREAD_LIMIT=1 would had
    // it been set before the program started.
    omp_set_max_active_levels(0);
    engine.api.reset();
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    const std::string folder = OcrDataFolder();
    if (api->Init(folder.c_str(), languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0) return nullptr;
    // The engine's progress notes are not the operator's business; a page it fails on is
    // named by the caller.
    api->SetVariable("debug_file", "/dev/null");
    engine.api = std::move(api);
    engine.languages = languages;
    return engine.api.get();
}

std::string packageOf(std::string language) {
    for (char& c : language) {
        if (c == '_') c = '-';
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return "tesseract-ocr-" + language;
}

bool plainLanguageName(const std::string& name) {
    if (name.empty()) return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_'))
            return false;
    return true;
}

// Latin, Greek and Cyrillic letters and the digits: U+00C0 to U+052F begin with the bytes
// C3 to D4.
bool hasLetterOrDigit(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= '0' && byte <= '9') || ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z') ||
            (byte >= 0xC3 && byte <= 0xD4))
            return true;
    }
    return false;
}

// Specks of a noisy page come back as words: dots far smaller than their line, and lone strokes
// the engine doubts. No one searches for them, and they would only stand between the words.
constexpr float kSpeckConfidence = 60;

std::vector<TPdfWord> wordsOf(tesseract::TessBaseAPI& api) {
    std::vector<TPdfWord> words;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it) return words;
    int lineTop = 0, lineBottom = 0;
    do {
        if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
            int left = 0, right = 0;
            if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &lineTop, &right, &lineBottom))
                lineTop = lineBottom = 0;
        }
        const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
        TPdfWord word;
        if (!text ||
            !it->BoundingBox(tesseract::RIL_WORD, &word.left, &word.top, &word.right, &word.bottom))
            continue;
        word.text = text.get();
        if (word.text.find_first_not_of(' ') == std::string::npos) continue;
        word.lineTop = lineTop;
        word.lineBottom = lineBottom;
        word.confidence = it->Confidence(tesseract::RIL_WORD);
        word.endsLine = it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD);
        const int speck = std::max(1, (lineBottom - lineTop) / 4);
        const bool tiny = word.right - word.left < speck && word.bottom - word.top < speck;
        if (tiny || (word.confidence < kSpeckConfidence && !hasLetterOrDigit(word.text))) {
            if (word.endsLine && !words.empty()) words.back().endsLine = true;
            continue;
        }
        words.push_back(std::move(word));
    } while (it->Next(tesseract::RIL_WORD));
    // The last word kept ends its line even when the engine's last word was blank.
    if (!words.empty()) words.back().endsLine = true;
    return words;
}

}  // namespace

std::string OcrDataFolder() {
    const char* prefix = std::getenv("TESSDATA_PREFIX");
    if (prefix && *prefix) return prefix;
    return "/usr/share/tesseract-ocr/5/tessdata";
}

std::optional<std::string> PrepareOcr(const std::string& languages) {
    const std::string folder = OcrDataFolder();
    std::size_t from = 0;
    for (;;) {
        const std::size_t plus = languages.find('+', from);
        const std::string name =
            languages.substr(from, plus == std::string::npos ? plus : plus - from);
        if (!plainLanguageName(name))
            return QCoreApplication::translate(
                       "PageRecognizer",
                       "нет языка распознавания «%1» (языки пишутся так: rus+eng)")
                .arg(QString::fromStdString(name))
                .toStdString();
        if (!std::filesystem::exists(std::filesystem::path(folder) / (name + ".traineddata")))
            return QCoreApplication::translate(
                       "PageRecognizer",
                       "нет данных распознавания языка %1 в %2: установите пакет Debian %3")
                .arg(QString::fromStdString(name), QString::fromStdString(folder),
                     QString::fromStdString(packageOf(name)))
                .toStdString();
        if (plus == std::string::npos) return std::nullopt;
        from = plus + 1;
    }
}

TOcrResult RecognizeRows(const uint8_t* topRow, std::ptrdiff_t rowStride, int width, int height,
                         int bytesPerPixel, int dpi, const std::string& languages) {
    TOcrResult result;
    if (width <= 0 || height <= 0 || !topRow) return result;
    try {
        tesseract::TessBaseAPI* api = workerEngine(languages);
        if (!api) {
            result.failed = true;
            return result;
        }
        // The engine takes top-down rows; a grey copy also costs it less than colour.
        std::vector<uint8_t> grey(std::size_t(width) * std::size_t(height));
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = topRow + std::ptrdiff_t(y) * rowStride;
            uint8_t* out = grey.data() + std::size_t(y) * std::size_t(width);
            if (bytesPerPixel == 1) {
                std::copy(row, row + width, out);
                continue;
            }
            for (int x = 0; x < width; ++x, row += 3)
                out[x] = uint8_t((row[0] * 29u + row[1] * 150u + row[2] * 77u) >> 8);
        }
        api->SetImage(grey.data(), width, height, 1, width);
        if (dpi > 0) api->SetSourceResolution(std::max(dpi, kMinimumResolution));
        if (api->Recognize(nullptr) != 0) {
            result.failed = true;
        } else {
            result.words = wordsOf(*api);
        }
        api->Clear();
    } catch (...) {
        result.failed = true;
        result.words.clear();
    }
    return result;
}

TOcrResult RecognizeBitmap(const TBitmap& bitmap, int dpi, const std::string& languages) {
    if (bitmap.PixelFormat() == pf24bit && bitmap.Height() > 0)
        return RecognizeRows(bitmap.ScanLine(0), std::ptrdiff_t(bitmap.BytesPerScanLine()),
                             bitmap.Width(), bitmap.Height(), 3, dpi, languages);
    TBitmap colour;
    colour.Assign(bitmap);
    colour.SetPixelFormat(pf24bit);
    if (colour.Height() <= 0) return {};
    const TBitmap& rows = colour;
    return RecognizeRows(rows.ScanLine(0), std::ptrdiff_t(rows.BytesPerScanLine()), rows.Width(),
                         rows.Height(), 3, dpi, languages);
}
