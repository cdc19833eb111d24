#pragma once
// The PDF window's test fixture: a window owned by a shown owner, the virtual scanner, the
// dialog seam answered as each test says, and helpers to look at files, pages and readers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBitmap>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "pdfscan/bitmap_image.h"
#include "pdfscan/page_bitmaps.h"
#include "pdfscan/paint_box.h"
#include "pdfscan/pdf_frm.h"
#include "pdfscan/pdf_settings.h"
#include "pdfscan/thumbnail_delegate.h"
#include "pdfscan/thumbnail_list.h"
#include "pdfscan_test_support.h"
#include "platform/gdi/bitmap.h"
#include "platform/jpeg/gdiplus.h"
#include "platform/streams/files.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/speed_button.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/small_mount.h"
#include "twain/twain.h"

namespace pdfscan_window_test {

using pdfscan_test::ReadFileBytes;

// Error output is merged into the text, so a failed check can print what the tool complained
// about. The status is the raw value of pclose, zero on success; it stays as the caller set it
// when the pipe cannot be opened.
inline std::string RunCommand(const std::string& command, int* status = nullptr) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int rc = pclose(pipe);
    if (status) *status = rc;
    // Readers align their columns with runs of blanks; one blank is easier to look for.
    std::string squeezed;
    // A blank is dropped when the last kept character is already a blank, so "Pages:      3"
    // becomes "Pages: 3". Line ends are kept.
    for (char c : output)
        if (c != ' ' || squeezed.empty() || squeezed.back() != ' ') squeezed += c;
    return squeezed;
}

// Lists subfolders as well as files, by bare name. The folder has to exist, since the iterator
// throws otherwise.
inline std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The page files alone, without the records of the windows' page lists beside them.
inline std::set<std::string> PageFilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const std::string& name : FilesIn(folder))
        if (name.ends_with(".bmp")) names.insert(name);
    return names;
}

// A binary PPM as pf24bit; false when it cannot be read.
inline bool ReadPpm(const std::string& path, TBitmap& bitmap) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more would
    // swallow pixel bytes that happen to equal a blank or a line end.
    in.get();
    if (magic != "P6" || width <= 0 || height <= 0 || maxValue != 255) return false;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    std::vector<char> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        if (!in.read(row.data(), static_cast<std::streamsize>(row.size()))) return false;
        uint8_t* out = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            // PPM stores red, green, blue while a pf24bit row stores blue, green, red, so the
            // outer bytes trade places.
            out[3 * x] = static_cast<uint8_t>(row[3 * x + 2]);
            out[3 * x + 1] = static_cast<uint8_t>(row[3 * x + 1]);
            out[3 * x + 2] = static_cast<uint8_t>(row[3 * x]);
        }
    }
    return true;
}

// For a page of 620 x 877 drawn 485 high this gives 342.87, rounded to 343.
inline int RoundedPreviewWidth(int width, int height, int drawnHeight) {
    return static_cast<int>(std::lround(static_cast<double>(width) / height * drawnHeight));
}

class PdfScanWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QApplication keeps references to argc and argv, so they have to outlive this function.
        static int argc = 1;
        static char name[] = "pdfscan_window_test";
        static char* argv[] = {name, nullptr};
        if (!qApp) app = new QApplication(argc, argv);
        TApplication::LoadDesignFont();
        GdiplusStartupLayer();
        TWAIN_HideSourceUI(1);
    }
    static void TearDownTestSuite() {
        GdiplusShutdownLayer();
        delete app;
        app = nullptr;
    }

    void SetUp() override {
        scratch = pdfscan_test::ScratchFolder();
        cache = scratch + "cash/";
        SetPdfWindowPlaceSetting({});  // each window opens as the first one ever did
        owner = std::make_unique<QWidget>();
        owner->resize(900, 700);
        owner->show();
        seam.messageBox = [this](const MessageBoxRequest& request) {
            messages.push_back(request);
            return AnswerBox(request, replies, closeAnswer);
        };
        seam.fileDialog = [this](const FileDialogRequest& request) -> std::optional<QString> {
            dialogs.push_back(request);
            return answer;
        };
        SetDialogSeam(&seam);
        SetScanner("pages=3;width=200;height=283;dpi=72;mode=rgb");
    }

    void TearDown() override {
        // The owner goes first because its windows are destroyed with it; the seam is still
        // installed in case one of them asks something.
        owner.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetDialogSeam(nullptr);
    }

    static void SetScanner(const std::string& settings) {
        setenv("VELORIN_VIRTUAL_SCANNER", settings.c_str(), 1);
    }

    // A window owned by the test's owner window; it frees itself when closed.
    QPointer<TPdfFrm> OpenWindow() {
        // Quality is passed as a function, so the window sees later changes of the field; the
        // cache path has to be set before this call.
        auto* window = new TPdfFrm(
            owner.get(), [this] { return quality; }, cache);
        window->show();
        return window;
    }

    // That page alone, whatever modifier keys an earlier click left pressed.
    static void Select(TPdfFrm& window, int index) {
        window.lv->setCurrentItem(window.lv->topLevelItem(index), 0,
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    static int SelectedIndex(const TPdfFrm& window) {
        const auto selected = window.lv->selectedItems();
        return selected.isEmpty() ? -1 : window.lv->indexOfTopLevelItem(selected.first());
    }

    // A window closed with WA_DeleteOnClose is destroyed by a posted event. The tests do not
    // return to an event loop, so without this call a QPointer would still show the closed window.
    static void ProcessDeletes() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::string CachePath(int number) const { return cache + std::to_string(number) + ".bmp"; }

    inline static QApplication* app = nullptr;
    std::string scratch;
    std::string cache;
    std::unique_ptr<QWidget> owner;
    DialogSeam seam;
    std::vector<MessageBoxRequest> messages;
    std::vector<FileDialogRequest> dialogs;
    // Empty stands for a cancelled file dialog.
    std::optional<QString> answer;
    std::vector<bool> replies;  // questions in turn: true answers "Да"; past them, closeAnswer
    int quality = 85;
    int closeAnswer = IDYES;  // to "Закрыть окно?"
};

}  // namespace pdfscan_window_test
