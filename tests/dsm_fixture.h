#pragma once
// Drives the built TWAIN_32.DLL the way an application does: dlopen, DSM_Entry, dlclose.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi_types.h"
#include "platform/system/windows.h"
#include "tests/support/scratch_folder.h"
#include "twain/twain_records.h"

// SANE keeps process-wide data that it never frees; it is held by the test program, so that
// the unloads these tests make do not turn it into a reported leak.
inline void KeepScannerLibraryLoaded() {
    static void* sane = dlopen("libsane.so.1", RTLD_NOW | RTLD_GLOBAL);
    (void)sane;
}

inline std::string DsmPath() {
    const char* bin = std::getenv("VELORIN_BIN_DIR");
    return std::string(bin ? bin : ".") + "/windows/TWAIN_32.DLL";
}

// Qt's widgets need one application object for the whole test program; it goes before the
// program's static objects do.
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "dsm_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            application_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { application_.reset(); }

private:
    std::unique_ptr<QApplication> application_;
};
inline ::testing::Environment* const kQtApplicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// The top-level widget of the given class and title, or null.
template <typename T = QWidget>
T* FindWindow(const QString& title) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* typed = qobject_cast<T*>(widget); typed && widget->windowTitle() == title)
            return typed;
    return nullptr;
}

inline QPushButton* FindButton(QWidget* window, const QString& text) {
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

constexpr uint32_t kSentinelMessage = WM_USER + 0x7777;

class DsmTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = FreshScratchFolder();
        setenv("XDG_CONFIG_HOME", (scratch_ / "config").c_str(), 1);
        // No real scanner of this machine joins the list: these tests are about the manager
        // and the virtual scanner, and device discovery would only make them slow. SANE
        // takes its configuration folder once per process, so all tests share one.
        const std::filesystem::path sane = scratch_.parent_path() / "sane.d";
        std::filesystem::create_directories(sane);
        std::ofstream(sane / "dll.conf").flush();
        setenv("SANE_CONFIG_DIR", sane.c_str(), 1);
        unsetenv("VELORIN_VIRTUAL_SCANNER");
        DrainQueue();
        Load();
        app_ = Application();
    }

    void TearDown() override {
        if (entry_) {
            // Whatever a failed test left open is taken down, as an application would.
            TW_USERINTERFACE ui{};
            Source(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending_);
            Source(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending_);
            Source(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
            Manager(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_);
            Manager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_);
        }
        Unload();
        DrainQueue();
        unsetenv("VELORIN_VIRTUAL_SCANNER");
    }

    static TW_IDENTITY Application() {
        TW_IDENTITY app{};
        app.Version.MajorNum = 1;
        app.ProtocolMajor = 1;
        app.ProtocolMinor = 6;
        app.SupportedGroups = DG_CONTROL | DG_IMAGE;
        std::strcpy(app.ProductName, "dsm test");
        return app;
    }

    void Load() {
        KeepScannerLibraryLoaded();
        library_ = dlopen(DsmPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        entry_ = reinterpret_cast<DSMENTRYPROC>(dlsym(library_, "DSM_Entry"));
        ASSERT_NE(entry_, nullptr);
    }

    void Unload() {
        if (library_) dlclose(library_);
        library_ = nullptr;
        entry_ = nullptr;
    }

    // Takes every message queued so far, so one test's leftovers never reach the next.
    static void DrainQueue() {
        PostMessage(nullptr, kSentinelMessage, 0, 0);
        MSG msg{};
        while (GetMessage(&msg) && msg.message != kSentinelMessage) {
        }
    }

    TW_UINT16 Manager(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
        return entry_(&app_, nullptr, dg, dat, msg, data);
    }
    TW_UINT16 Source(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
        return entry_(&app_, &source_, dg, dat, msg, data);
    }
    TW_UINT16 ManagerCondition() {
        TW_STATUS status{};
        EXPECT_EQ(Manager(DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
        return status.ConditionCode;
    }
    TW_UINT16 SourceCondition() {
        TW_STATUS status{};
        EXPECT_EQ(Source(DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
        return status.ConditionCode;
    }

    void OpenManager(HWND parent = nullptr) {
        parent_ = parent;
        ASSERT_EQ(Manager(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent_), TWRC_SUCCESS);
    }
    void OpenSource(const char* productName = "") {
        source_ = TW_IDENTITY{};
        std::strcpy(source_.ProductName, productName);
        ASSERT_EQ(Manager(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source_), TWRC_SUCCESS);
    }
    // Manager and default source open, the source enabled without its window.
    void OpenScanner(const char* settings = nullptr) {
        if (settings) setenv("VELORIN_VIRTUAL_SCANNER", settings, 1);
        OpenManager();
        OpenSource();
    }
    void Enable(bool showUI, HWND parent = nullptr) {
        TW_USERINTERFACE ui{TW_BOOL(showUI), 0, parent};
        ASSERT_EQ(Source(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    }
    // Ends whatever batch is under way, then disables and closes as an application does.
    void Close() {
        TW_USERINTERFACE ui{};
        TW_PENDINGXFERS pending{};
        Source(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
        Source(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
        Source(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        EXPECT_EQ(Manager(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_), TWRC_SUCCESS);
        EXPECT_EQ(Manager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_), TWRC_SUCCESS);
    }

    // The next message the source claims among those queued so far: MSG_XFERREADY,
    // MSG_CLOSEDSREQ, MSG_NULL for a claimed message without meaning, or 0xFFFF for none.
    TW_UINT16 NextSourceEvent() {
        PostMessage(nullptr, kSentinelMessage, 0, 0);
        MSG msg{};
        TW_UINT16 result = 0xFFFF;
        while (GetMessage(&msg) && msg.message != kSentinelMessage) {
            if (result != 0xFFFF) continue;
            TW_EVENT event{&msg, MSG_NULL};
            if (Source(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) == TWRC_DSEVENT)
                result = event.TWMessage;
        }
        return result;
    }

    TW_UINT16 Transfer(HGLOBAL& dib) {
        dib = nullptr;
        return Source(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib);
    }
    // MSG_ENDXFER; the pending count after it.
    int EndTransfer() {
        pending_ = TW_PENDINGXFERS{};
        EXPECT_EQ(Source(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending_), TWRC_SUCCESS);
        return pending_.Count;
    }

    // SANE's backends named in the shared configuration.
    void UseSaneBackends(const char* names) {
        std::ofstream(scratch_.parent_path() / "sane.d/dll.conf") << names;
    }

    std::filesystem::path scratch_;
    void* library_ = nullptr;
    DSMENTRYPROC entry_ = nullptr;
    TW_IDENTITY app_{};
    TW_IDENTITY source_{};
    HWND parent_ = nullptr;
    TW_PENDINGXFERS pending_{};
};

// A locked view of a DIB block for checks.
class DibView {
public:
    explicit DibView(HGLOBAL dib) : dib_(dib), base_(static_cast<uint8_t*>(GlobalLock(dib))) {}
    ~DibView() {
        if (base_) GlobalUnlock(dib_);
    }
    bool Valid() const { return base_ != nullptr; }
    const BITMAPINFOHEADER& Header() const {
        return *reinterpret_cast<const BITMAPINFOHEADER*>(base_);
    }
    const RGBQUAD* Colours() const { return reinterpret_cast<const RGBQUAD*>(base_ + 40); }
    std::size_t Stride() const {
        return ((std::size_t(Header().biWidth) * Header().biBitCount + 31) / 32) * 4;
    }
    // Row y from the top of the page.
    const uint8_t* Row(int y) const {
        return base_ + 40 + Header().biClrUsed * 4 + (Header().biHeight - 1 - y) * Stride();
    }
    std::size_t Size() const { return GlobalSize(dib_); }
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(base_, base_ + Size()); }

private:
    HGLOBAL dib_;
    uint8_t* base_;
};
