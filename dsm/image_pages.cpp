/*
 * Turns a comma-separated list of files and folders into page files, and one of those files into a
 * packed DIB. The list is accepted or refused as a whole, so one bad entry leaves no files. A page
 * is loaded through QImage, brought to one of two pixel formats and copied row by row into a
 * TPackedDibWriter, whose block passes to the caller on success.
 */
#include "dsm/image_pages.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "dsm/packed_dib.h"

namespace {

constexpr int kUnstatedDpi = 300;

bool isImageFile(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // Only ASCII capitals are folded, so the match does not change with the locale.
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    static const char* const kExtensions[] = {".png", ".jpg",  ".jpeg", ".bmp",
                                              ".tif", ".tiff", ".pgm",  ".ppm"};
    return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                       [&](const char* known) { return extension == known; });
}

// Qt gives a file that states no resolution (PGM, a PNG without pHYs) 3780 dots a metre, a
// screen's 96 dpi, which no scanner scans at: taken as unstated.
constexpr int kQtDefaultDotsPerMeter = 3780;

// A resolution set in the format wins over the file's own. Otherwise dots per metre are rounded to
// dpi: 11811 * 0.0254 = 299.9994 gives 300.
int dpiOf(const QImage& image, const TPageFormat& format) {
    if (format.dpiSet) return format.dpi;
    if (image.dotsPerMeterX() == kQtDefaultDotsPerMeter) return kUnstatedDpi;
    const int stated = int(std::lround(image.dotsPerMeterX() * 0.0254));
    return stated > 0 ? stated : kUnstatedDpi;
}

}  // namespace

std::vector<std::string> ImagePageFiles(std::string_view list) {
    std::vector<std::string> files;
    std::error_code error;
    // The bound is inclusive so that an empty list or a trailing comma still yields an empty
    // entry, which refuses the list: "a.png," fails on its second pass.
    for (std::size_t from = 0; from <= list.size();) {
        const std::size_t comma = std::min(list.find(',', from), list.size());
        const std::filesystem::path entry(std::string(list.substr(from, comma - from)));
        from = comma + 1;
        if (entry.empty()) return {};
        if (std::filesystem::is_directory(entry, error)) {
            std::vector<std::string> inFolder;
            for (const auto& item : std::filesystem::directory_iterator(entry, error))
                if (item.is_regular_file(error) && isImageFile(item.path()))
                    inFolder.push_back(item.path().string());
            if (inFolder.empty()) return {};
            // Directory order is unspecified. The sort compares characters, so page10.png comes
            // before page2.png.
            std::sort(inFolder.begin(), inFolder.end());
            files.insert(files.end(), inFolder.begin(), inFolder.end());
        } else if (std::filesystem::is_regular_file(entry, error)) {
            files.push_back(entry.string());
        } else {
            return {};
        }
    }
    return files;
}

HGLOBAL MakeImagePage(const TPageFormat& format, int pageNumber) {
    if (pageNumber < 1 || pageNumber > int(format.images.size())) return nullptr;
    QImage image(QString::fromStdString(format.images[std::size_t(pageNumber - 1)]));
    if (image.isNull()) return nullptr;
    const bool grey = image.isGrayscale();
    image = image.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    const auto layout = PackedDibLayout(image.width(), image.height(), grey ? 8 : 24);
    if (!layout) return nullptr;
    TPackedDibWriter dib(*layout, dpiOf(image, format));
    if (!dib.Valid()) return nullptr;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* from = image.constScanLine(y);
        uint8_t* to = dib.Row(y);
        if (grey) {
            // Only the pixels are copied, since the two rows may be padded differently.
            std::memcpy(to, from, std::size_t(image.width()));
            continue;
        }
        // QImage holds red first, while a 24-bit DIB wants blue first.
        for (int x = 0; x < image.width(); ++x, from += 3, to += 3) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
    return dib.Release();
}
