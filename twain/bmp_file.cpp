// DIBs as BMP files: the file header in front of the packed DIB, and back.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <cstring>
#include <optional>
#include <string>

#include "platform/gdi/dib_header.h"
#include "platform/ui/dialogs.h"
#include "twain/twain.h"

namespace {

constexpr size_t FileHeaderSize = sizeof(BITMAPFILEHEADER);

// The name chosen in a dialog gets ".bmp" when the user typed no extension; a name that ends
// in "." is taken as it is.
std::string withBmpExtension(const QString& chosen) {
    std::string name = chosen.toStdString();
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) name += ".bmp";
    return name;
}

// An empty name asks the user; nothing when the dialog was cancelled.
bool chooseName(const char* fileName, TFileDialogKind kind, const char* filterText,
                std::string* chosen) {
    if (fileName && *fileName) {
        *chosen = fileName;
        return true;
    }
    FileDialogRequest request;
    request.kind = kind;
    request.filter = QString::fromUtf8(filterText) + QStringLiteral("|*.bmp");
    request.overwritePrompt = true;
    request.hideReadOnly = true;
    const std::optional<QString> answer = RunFileDialog(request);
    if (!answer || answer->isEmpty()) return false;
    *chosen = withBmpExtension(*answer);
    return true;
}

}  // namespace

int TWAIN_WriteBmpStream(BITMAPINFOHEADER* header, size_t blockSize, std::FILE* file) {
    const std::optional<TDibHeader> dib = ReadDibHeader(header, blockSize);
    if (!dib || !file || header->biSize < sizeof(BITMAPINFOHEADER) || header->biSize > blockSize)
        return 0;
    const uint64_t colors = dib->declaredColours;
    if (header->biCompression == BI_RGB) {
        if (header->biWidth < 0 || dib->imageBytes > UINT32_MAX) return 0;
        header->biSizeImage = uint32_t(dib->imageBytes);
    } else if (header->biSizeImage == 0) {
        return 0;
    }
    const uint64_t offBits = FileHeaderSize + header->biSize + 4 * colors;
    const uint64_t fileSize = offBits + header->biSizeImage;
    // Only what the block holds is written: a header that promises more fails the write.
    if (fileSize - FileHeaderSize > blockSize || fileSize > UINT32_MAX) return 0;
    BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = 0x4D42;
    fileHeader.bfSize = uint32_t(fileSize);
    fileHeader.bfOffBits = uint32_t(offBits);
    const size_t body = size_t(fileSize - FileHeaderSize);
    return std::fwrite(&fileHeader, 1, FileHeaderSize, file) == FileHeaderSize &&
           std::fwrite(header, 1, body, file) == body;
}

int TWAIN_SaveDibAsBmp(HGLOBAL dib, const char* fileName) {
    std::string path;
    if (!chooseName(fileName, TFileDialogKind::Save, "Windows Bitmap (*.bmp)", &path))
        return TWAIN_BMP_CANCELLED;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return TWAIN_BMP_NOT_CREATED;
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        return TWAIN_BMP_NOT_CREATED;
    }
    int result = TWAIN_BMP_NOT_LOCKABLE;
    const size_t size = GlobalSize(dib);
    if (auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib))) {
        result =
            TWAIN_WriteBmpStream(header, size, file) ? TWAIN_BMP_OK : TWAIN_BMP_WRITE_INCOMPLETE;
        GlobalUnlock(dib);
    }
    // Bytes still buffered count as written only once they reached the file.
    if (std::fclose(file) != 0 && result == TWAIN_BMP_OK) result = TWAIN_BMP_WRITE_INCOMPLETE;
    return result;
}

HGLOBAL TWAIN_ReadBmpStream(std::FILE* file) {
    if (!file) return nullptr;
    BITMAPFILEHEADER fileHeader{};
    if (std::fread(&fileHeader, 1, FileHeaderSize, file) != FileHeaderSize ||
        fileHeader.bfType != 0x4D42)
        return nullptr;
    // A size smaller than the two headers is no DIB, and one larger than the file would only
    // allocate what can never arrive.
    if (fileHeader.bfSize < FileHeaderSize + sizeof(BITMAPINFOHEADER)) return nullptr;
    const size_t body = fileHeader.bfSize - FileHeaderSize;
    struct stat info {};
    const long position = std::ftell(file);
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && position >= 0 &&
        uint64_t(info.st_size) < uint64_t(position) + body)
        return nullptr;
    HGLOBAL dib = GlobalAlloc(GMEM_FIXED, body);
    void* data = GlobalLock(dib);
    if (!data) {
        GlobalFree(dib);
        return nullptr;
    }
    const bool complete = std::fread(data, 1, body, file) == body;
    GlobalUnlock(dib);
    if (!complete) {
        GlobalFree(dib);
        return nullptr;
    }
    return dib;
}

HGLOBAL TWAIN_OpenBmpAsDib(const char* fileName) {
    std::string path;
    if (!chooseName(fileName, TFileDialogKind::Open, "Windows Bitmaps (*.bmp)", &path))
        return nullptr;
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file) return nullptr;
    HGLOBAL dib = TWAIN_ReadBmpStream(file);
    std::fclose(file);
    return dib;
}
