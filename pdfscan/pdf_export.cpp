#include "pdfscan/pdf_export.h"

#include <cerrno>
#include <exception>

#include "pdf/pdf_document.h"
#include "platform/gdi/bitmap.h"
#include "platform/streams/files.h"

namespace {

constexpr uint8_t kPageFormatA4 = 0;

}  // namespace

std::string PdfSaveFailureReason(int error, const std::string& detail) {
    switch (error) {
        case ENOSPC:
            return "нет места на диске";
        case EDQUOT:
            return "превышена дисковая квота";
        case EACCES:
        case EPERM:
            return "нет доступа к файлу";
        case EROFS:
            return "диск доступен только для чтения";
        case ENOENT:
        case ENOTDIR:
            return "папка для файла не найдена";
        case EISDIR:
            return "под этим именем уже есть папка";
        case ENAMETOOLONG:
            return "слишком длинное имя файла";
        case EFBIG:
            return "файл слишком велик";
        case EIO:
            return "ошибка ввода-вывода";
        case 0:
            return detail.empty() ? "ошибка при записи документа"
                                  : "ошибка при записи документа (" + detail + ")";
        default:
            return "системная ошибка " + std::to_string(error);
    }
}

PdfExportResult WritePagesAsPdf(const std::vector<std::string>& cachePaths,
                                const std::string& target,
                                const std::function<int()>& jpegQuality) {
    PdfExportResult result;
    TPdfDocument document;
    document.Info()->SetAuthor("Velorin.exe");
    // Set again after the document's own stamp, so /CreationDate follows /Author.
    document.Info()->SetCreationDate(LocalNow());
    document.SetPageFormat(kPageFormatA4);

    TBitmap page;
    for (const std::string& path : cachePaths) {
        if (!FileExists(path)) continue;
        try {
            page.LoadFromFile(path);
        } catch (const std::exception&) {
            continue;
        }
        document.AddPage();
        document.JpegQuality = jpegQuality();
        TPdfPage* pdfPage = document.Canvas()->GetPage();
        const int width = pdfPage->PageWidth();
        const int height = pdfPage->PageHeight();
        const std::string name = document.AddBitmapImage(page);
        document.Canvas()->DrawXObject(0, 0, static_cast<float>(width), static_cast<float>(height),
                                       name);
        ++result.pagesWritten;
    }

    // A document without pages cannot be saved; rather than leave an empty file under the
    // chosen name (over a file the operator may have had there), nothing is written.
    if (result.pagesWritten == 0) {
        result.error = "ни одна страница не найдена в кэше";
        return result;
    }
    result.saved = document.SaveToFile(target);
    if (!result.saved)
        result.error = PdfSaveFailureReason(document.LastSaveErrno(), document.LastSaveError());
    return result;
}

std::string PdfSaveFailureMessage(const PdfExportResult& result) {
    return "Не удалось сохранить файл PDF: " + result.error + ".";
}
