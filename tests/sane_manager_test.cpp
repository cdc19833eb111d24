// SANE devices through the built manager and the TWAIN layer, as the program scans: listed
// beside the virtual scanner, a hidden feeder batch with the remembered settings, a
// restricted pixel type, and the source's own window.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/gdi/gdi_types.h"
#include "platform/ini/ini_file.h"
#include "platform/system/windows.h"
#include "platform/ui/dialogs.h"
#include "tests/sane_test_backend.h"
#include "tests/support/scratch_folder.h"
#include "twain/twain.h"
#include "twain/twain_records.h"

namespace fs = std::filesystem;

namespace {

QApplication& app() {
    return SaneTestApplication("sane_manager_test");
}

struct Listed {
    std::string name, family;
};

// GlobalLock gives the start of the DIB, where its BITMAPINFOHEADER lies. A lock that gives null
// reads as 0 bits, which matches none of the depths the tests expect, so a bad handle fails the
// comparison instead of crashing.
int bitCount(HGLOBAL dib) {
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    const int bits = header ? header->biBitCount : 0;
    GlobalUnlock(dib);
    return bits;
}

class SaneManagerTest : public ::testing::Test {
protected:
    // The order matters: the QApplication must exist before the first QWidget, and the velorin
    // folder before a test writes twain.ini into it. XDG_CONFIG_HOME is set, overwriting any
    // earlier value, before a test touches the manager, so the stored settings stay in the scratch
    // folder.
    void SetUp() override {
        app();
        config_ = FreshScratchFolder();
        fs::create_directories(config_ / "velorin");
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        // Answers each message box with IDOK at once, so that none waits for a user, and keeps its
        // text for a test to check.
        seam_.messageBox = [this](const MessageBoxRequest& request) {
            messages_.push_back(request.text.toStdString());
            return IDOK;
        };
        SetDialogSeam(&seam_);
        form_ = std::make_unique<QWidget>();
        handle_ = std::make_unique<TWindowHandle>(form_.get());
        // Acquisition is hidden unless a test turns the window back on, as
        // SourceWindowScansWhatItShows does.
        TWAIN_HideSourceUI(1);
    }
    // The handle goes before the widget it was made from. The seam is a member of this fixture, so
    // its address must be withdrawn before the fixture is destroyed.
    void TearDown() override {
        for (int i = 0; i < TWAIN_ImageCount(); ++i) TWAIN_FreeDib(TWAIN_ImageAt(i));
        handle_.reset();
        form_.reset();
        SetDialogSeam(nullptr);
    }

    // The manager's list, as an application walks it.
    static std::vector<Listed> listSources() {
        std::vector<Listed> listed;
        void* library = dlopen((GetWindowsDirectory() + "/TWAIN_32.DLL").c_str(), RTLD_NOW);
        // The ASSERT macros can only be used in functions returning void, hence EXPECT with an
        // explicit return. The empty list then fails the callers' own checks.
        EXPECT_NE(library, nullptr) << dlerror();
        if (!library) return listed;
        auto entry = reinterpret_cast<DSMENTRYPROC>(dlsym(library, "DSM_Entry"));
        TW_IDENTITY application{};
        application.ProtocolMajor = 1;
        application.ProtocolMinor = 6;
        application.SupportedGroups = DG_CONTROL | DG_IMAGE;
        HWND parent = nullptr;
        EXPECT_EQ(entry(&application, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent),
                  TWRC_SUCCESS);
        TW_IDENTITY source{};
        // MSG_GETFIRST starts the walk and MSG_GETNEXT goes on until a call returns something
        // other than TWRC_SUCCESS. One record serves all the calls, because its names are copied
        // into strings before the next one overwrites them.
        for (TW_UINT16 msg = MSG_GETFIRST;
             entry(&application, nullptr, DG_CONTROL, DAT_IDENTITY, msg, &source) == TWRC_SUCCESS;
             msg = MSG_GETNEXT)
            listed.push_back({source.ProductName, source.ProductFamily});
        EXPECT_EQ(entry(&application, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent),
                  TWRC_SUCCESS);
        // The entry pointer leads into the library, so unloading comes after the manager's close
        // call.
        dlclose(library);
        return listed;
    }

    // A test device as the chosen source, as the manager stores it.
    void storeDefault(const char* family, const std::string& productName) {
        // The family says which device is meant. The product name may deliberately be one that
        // several devices share, as in EnumerationMarksOnlyTheDefaultTwin.
        TIniFile ini((config_ / "velorin" / "twain.ini").string());
        ini.WriteString("DefaultSource", "Manufacturer", "Noname");
        ini.WriteString("DefaultSource", "ProductFamily", family);
        ini.WriteString("DefaultSource", "ProductName", productName);
    }

    // The product names TWAIN_EnumerateSources gives, the default marked with "*".
    static std::vector<std::string> enumerated() {
        std::vector<std::string> listed;
        // The lambda captures nothing, so that it converts to a plain function pointer; the list
        // travels through the context argument instead.
        TWAIN_EnumerateSources(
            [](const char* name, int isDefault, void* context) {
                static_cast<std::vector<std::string>*>(context)->push_back((isDefault ? "*" : "") +
                                                                           std::string(name));
            },
            &listed);
        return listed;
    }

    // The default source and its remembered settings, as the manager and the source keep them.
    void chooseTestDevice(const char* source, const char* mode, int dpi, const char* size = "A4") {
        // The name is taken from the manager's own list, so the stored default matches what is
        // listed. A failed ASSERT leaves only this function, which is why the tests wrap the call
        // in ASSERT_NO_FATAL_FAILURE.
        std::string name;
        for (const Listed& l : listSources())
            if (l.family == "test:0") name = l.name;
        ASSERT_FALSE(name.empty());
        storeDefault("test:0", name);
        TIniFile ini((config_ / "velorin" / "twain.ini").string());
        // The settings section is "SANE " followed by the device's family, here "SANE test:0".
        ini.WriteString("SANE test:0", "Source", source);
        ini.WriteString("SANE test:0", "Mode", mode);
        ini.WriteInteger("SANE test:0", "Resolution", dpi);
        ini.WriteString("SANE test:0", "Size", size);
    }

    HWND window() const { return handle_->Handle(); }

    fs::path config_;
    DialogSeam seam_;
    std::vector<std::string> messages_;
    std::unique_ptr<QWidget> form_;
    std::unique_ptr<TWindowHandle> handle_;
};

TEST_F(SaneManagerTest, DevicesAreListedAfterTheVirtualScanner) {
    const std::vector<Listed> listed = listSources();
    // The virtual scanner and the two test devices make at least three. It is an ASSERT because
    // the next line indexes the list.
    ASSERT_GE(listed.size(), 3u);
    EXPECT_EQ(listed[0].family.find(':'), std::string::npos);  // the virtual scanner stays first
    std::vector<std::string> families;
    for (const Listed& l : listed) families.push_back(l.family);
    EXPECT_NE(std::find(families.begin(), families.end(), "test:0"), families.end());
    EXPECT_NE(std::find(families.begin(), families.end(), "test:1"), families.end());
}

TEST_F(SaneManagerTest, TwinsAreListedAndOpenedByNamesOfTheirOwn) {
    // A family that was not listed yields an empty name through operator[], so the comparisons
    // below fail cleanly.
    std::map<std::string, std::string> names;  // family -> product name
    for (const Listed& l : listSources()) names[l.family] = l.name;
    EXPECT_EQ(names["test:0"], "Noname frontend-tester (test:0)");
    EXPECT_EQ(names["test:1"], "Noname frontend-tester (test:1)");

    // What velorin-scan --source asks for: a name, no family. The plain model name, as it was
    // listed before, still opens the first of the twins.
    void* library = dlopen((GetWindowsDirectory() + "/TWAIN_32.DLL").c_str(), RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    auto entry = reinterpret_cast<DSMENTRYPROC>(dlsym(library, "DSM_Entry"));
    TW_IDENTITY application{};
    application.ProtocolMajor = 1;
    application.ProtocolMinor = 6;
    HWND parent = nullptr;
    ASSERT_EQ(entry(&application, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent),
              TWRC_SUCCESS);
    const struct {
        const char* name;
        const char* family;  // opened; empty: refused
    } cases[] = {
        {"Noname frontend-tester (test:1)", "test:1"},
        {"Noname frontend-tester (test:0)", "test:0"},
        {"Noname frontend-tester", "test:0"},
        {"No such scanner", ""},
    };
    for (const auto& c : cases) {
        TW_IDENTITY source{};
        // The record is zeroed, so the name is all the manager has to go by. The longest name here
        // has 31 characters, which fits a TW_STR32 with its terminator.
        std::strcpy(source.ProductName, c.name);
        const TW_UINT16 rc =
            entry(&application, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source);
        // A refused open leaves no source to close.
        if (!*c.family) {
            EXPECT_EQ(rc, TWRC_FAILURE) << c.name;
            continue;
        }
        ASSERT_EQ(rc, TWRC_SUCCESS) << c.name;
        // The manager has written the chosen device's identity back into the same record, which is
        // then also what MSG_CLOSEDS receives.
        EXPECT_STREQ(source.ProductFamily, c.family) << c.name;
        EXPECT_EQ(entry(&application, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source),
                  TWRC_SUCCESS);
    }
    EXPECT_EQ(entry(&application, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent),
              TWRC_SUCCESS);
    dlclose(library);
}

// The default among twins is the one device of its family, also when it was stored under the
// plain model name both of them once had; the list keeps its order whichever is the default.
TEST_F(SaneManagerTest, EnumerationMarksOnlyTheDefaultTwin) {
    // The second name fits both twins, so only the stored family test:1 can decide. In both rounds
    // the star must be on the last entry and on no other.
    for (const char* storedName : {"Noname frontend-tester (test:1)", "Noname frontend-tester"}) {
        SCOPED_TRACE(storedName);
        storeDefault("test:1", storedName);
        EXPECT_EQ(enumerated(), (std::vector<std::string>{"Virtual scanner (test pages)",
                                                          "Noname frontend-tester (test:0)",
                                                          "*Noname frontend-tester (test:1)"}));
    }
}

// A default that the search does not find is not listed as if it were there.
TEST_F(SaneManagerTest, AVanishedDefaultIsNotListed) {
    // The search finds only test:0 and test:1, so the expected list has no fourth entry and no
    // star.
    storeDefault("test:5", "Noname frontend-tester (test:5)");
    EXPECT_EQ(enumerated(), (std::vector<std::string>{"Virtual scanner (test pages)",
                                                      "Noname frontend-tester (test:0)",
                                                      "Noname frontend-tester (test:1)"}));
}

TEST_F(SaneManagerTest, HiddenFeederBatchUsesTheRememberedSettings) {
    ASSERT_NO_FATAL_FAILURE(chooseTestDevice("Automatic Document Feeder", "gray", 75));
    // A pixel type mask of 0 sets no restriction, so the remembered gray mode decides and each
    // page comes out with 8 bits.
    HGLOBAL last = TWAIN_AcquireImages(window(), 0);
    ASSERT_NE(last, nullptr);
    // The count is asserted before the pages are indexed. The returned handle is that of the last
    // page, index 9 of 10.
    ASSERT_EQ(TWAIN_ImageCount(), 10);
    EXPECT_EQ(TWAIN_ImageAt(9), last);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(bitCount(TWAIN_ImageAt(i)), 8);
        // 210 mm / 25.4 * 75 = 620.08, so 620 pixels.
        EXPECT_EQ(TWAIN_DibPixelWidth(TWAIN_ImageAt(i)), 620);  // A4 at 75 dpi
    }
    EXPECT_TRUE(messages_.empty());
}

TEST_F(SaneManagerTest, RestrictedPixelTypeReachesTheDevice) {
    ASSERT_NO_FATAL_FAILURE(chooseTestDevice("Flatbed", "color", 75));
    // The mask has one bit for each pixel type, and TWPT_BW is 0, so the mask is 1. It must win
    // over the remembered color mode: the page has 1 bit, not 24.
    HGLOBAL page = TWAIN_AcquireImages(window(), 1u << TWPT_BW);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(TWAIN_ImageCount(), 1);
    EXPECT_EQ(bitCount(page), 1);
}

TEST_F(SaneManagerTest, SourceWindowScansWhatItShows) {
    ASSERT_NO_FATAL_FAILURE(chooseTestDevice("Flatbed", "color", 75, "A5"));
    TWAIN_HideSourceUI(0);
    // Both variables are declared before the timer whose callback refers to them, so they outlive
    // it.
    bool pressed = false;
    QString title;
    QTimer presser;
    // TWAIN_AcquireImages returns only after the scan, so the button has to be pressed from a
    // timer running inside its event loop. The window does not exist yet when the timer starts, so
    // each tick looks for it again.
    QObject::connect(&presser, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "SaneSourceWindow" && w->isVisible())
                for (QPushButton* button : w->findChildren<QPushButton*>())
                    if (button->text() == "Сканировать" && !pressed) {
                        // Set before the click, since a tick that arrives while the click is still
                        // being handled must not press again. The title is read first too, as the
                        // window may be gone afterwards.
                        pressed = true;
                        title = w->windowTitle();
                        button->click();
                    }
    });
    presser.start(50);
    HGLOBAL page = TWAIN_AcquireImages(window(), 0);
    presser.stop();
    EXPECT_TRUE(pressed);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(bitCount(page), 24);
    // 148 mm / 25.4 * 75 = 437.01, so 437 pixels; A4 would give 620, so the width proves that the
    // remembered size was used.
    EXPECT_EQ(TWAIN_DibPixelWidth(page), 437);  // A5 at 75 dpi
    // One of twins: its window says which.
    EXPECT_EQ(title, "Noname frontend-tester (test:0)");
    // A window that was destroyed and one that is merely hidden both pass.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == "SaneSourceWindow" && w->isVisible());
}

}  // namespace
