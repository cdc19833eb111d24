// Binding the manager, the start-up steps, the source selection and the error boxes.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/support/scratch_folder.h"
#include "tests/support/twain_fixture.h"

namespace fs = std::filesystem;

namespace {

// Runs the TWAIN layer against a scripted manager and checks three things at once: what the caller
// gets back, which requests reached the manager and in what order, and which message boxes were
// raised. A test sets return codes, page batches, sources or a hook on dsm, calls the TWAIN_
// functions, then compares dsm->Names(), boxes and TWAIN_CurrentState(), where state 1 is the
// resting state. Requests and boxes pile up within a test, so loops that compare exact lists clear
// them first, and return codes set on dsm hold until they are set again.
std::string hexOf(const void* p) {
    // "0x", at most 16 hex digits of a 64-bit pointer and the terminator make 19 characters, so 24
    // is enough. A null pointer prints as "0x0", where %p would leave the spelling to the C
    // library.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return text;
}

// Reverses hexOf for a detail text: parsing starts after the first "0x" and stoull stops at the
// first character that is not a hex digit, so "parent=0x5a10 x" gives 0x5a10. The text must
// contain a "0x" followed by a digit.
HWND windowInDetail(const std::string& detail) {
    return reinterpret_cast<HWND>(std::stoull(detail.substr(detail.find("0x") + 2), nullptr, 16));
}

using Names = std::vector<std::string>;

}  // namespace

using TwainSession = TwainFixture;

// Each case points WINDIR at a folder without a usable manager while working copies lie in the two
// places a library search might also try. Every entry point has to fail there and leave the layer
// in state 1.
TEST_F(TwainSession, ManagerIsLoadedFromTheWindowsDirectoryOnly) {
    const fs::path tmp = ScratchRoot();
    fs::create_directories(tmp / "not-a-library");
    // Has the right name but plain text inside, so finding the file is not enough: loading it has
    // to fail and be reported like a missing file.
    std::ofstream(tmp / "not-a-library" / "TWAIN_32.DLL") << "not a library";
    fs::create_directories(tmp / "empty");

    // A working manager beside the program and in the current folder must not be taken.
    const fs::path scripted = testWindows + "/scripted/TWAIN_32.DLL";
    // The link leads to the running test binary itself, so the copy lands beside the program
    // whatever folder the test was started from.
    const fs::path besideProgram =
        fs::read_symlink("/proc/self/exe").parent_path() / "TWAIN_32.DLL";
    // Remembers whether the copy is this test's own, so that the end removes only a file it
    // placed. copy_file without an overwrite option would also throw if the file already existed.
    const bool placedBeside = !fs::exists(besideProgram);
    if (placedBeside) fs::copy_file(scripted, besideProgram);
    // The "missing" folder does hold a working manager, but under another file name, so only an
    // exact TWAIN_32.DLL would count.
    fs::copy_file(scripted, tmp / "empty" / "TWAIN_32.DLL.copy",
                  fs::copy_options::overwrite_existing);
    const fs::path oldCwd = fs::current_path();
    // The current folder belongs to the whole process, which is why the old one is kept and put
    // back at the end.
    fs::current_path(tmp);
    fs::copy_file(scripted, tmp / "TWAIN_32.DLL", fs::copy_options::overwrite_existing);

    struct Case {
        const char* name;
        std::string windowsDirectory;
    };
    const Case cases[] = {
        {"missing", (tmp / "empty").string()},
        {"no DSM_Entry", testWindows + "/no-entry"},
        {"not a library", (tmp / "not-a-library").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("WINDIR", c.windowsDirectory.c_str(), 1);
        boxes.clear();
        // Acquiring and selecting raise one box each, which makes the two boxes counted below for
        // every case.
        EXPECT_EQ(TWAIN_AcquireImages(window, 0), nullptr);
        EXPECT_EQ(TWAIN_CurrentState(), 1);
        EXPECT_EQ(TWAIN_SelectImageSource(window), 0);
        EXPECT_EQ(TWAIN_CurrentState(), 1);
        ASSERT_EQ(boxes.size(), 2u);
        for (const auto& box : boxes) {
            EXPECT_EQ(box.text, "Unable to load Source Manager (TWAIN_32.DLL)");
            EXPECT_EQ(box.caption, "TWAIN Error");
            EXPECT_EQ(box.icon, TMsgIcon::Warning);
            // The box has no owner even though both calls were given a valid window.
            EXPECT_EQ(box.owner, nullptr);
        }
        // Enumeration reports a manager that cannot be loaded as -1, which keeps it apart from a
        // count of zero sources.
        EXPECT_EQ(TWAIN_EnumerateSources(nullptr, nullptr), -1);
    }
    EXPECT_TRUE(dsm->calls.empty());

    fs::current_path(oldCwd);
    if (placedBeside) fs::remove(besideProgram);
}

// The result is 1 only when the user picked a source. A cancelled choice gives 0 without a box,
// while a bad window or a manager that does not open gives 0 with one.
TEST_F(TwainSession, SourceSelection) {
    struct Case {
        const char* name;
        // Selects the handle passed in: the fixture's window, none at all, or one that was valid
        // once.
        enum { Caller, Null, Stale } window;
        TW_UINT16 openDsmRc, userSelectRc;
        int result;
        // The whole expected sequence. It is empty for the stale window, which has to be refused
        // before the manager is opened, and stops at OPENDSM when opening fails, since there is
        // nothing to close.
        Names calls;
        std::vector<QString> boxes;
    };
    const Case cases[] = {
        {"chosen",
         Case::Caller,
         TWRC_SUCCESS,
         TWRC_SUCCESS,
         1,
         {"OPENDSM", "USERSELECT", "CLOSEDSM"},
         {}},
        {"cancelled",
         Case::Caller,
         TWRC_SUCCESS,
         TWRC_CANCEL,
         0,
         {"OPENDSM", "USERSELECT", "CLOSEDSM"},
         {}},
        {"null window uses the proxy",
         Case::Null,
         TWRC_SUCCESS,
         TWRC_SUCCESS,
         1,
         {"OPENDSM", "USERSELECT", "CLOSEDSM"},
         {}},
        {"stale window",
         Case::Stale,
         TWRC_SUCCESS,
         TWRC_SUCCESS,
         0,
         {},
         {"TWAIN_SelectImageSource: window handle is invalid"}},
        {"manager does not open",
         Case::Caller,
         TWRC_FAILURE,
         TWRC_SUCCESS,
         0,
         {"OPENDSM"},
         {"Unable to open Source Manager (TWAIN_32.DLL)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dsm->calls.clear();
        boxes.clear();
        dsm->openDsmRc = c.openDsmRc;
        dsm->userSelectRc = c.userSelectRc;
        HWND given = window;
        if (c.window == Case::Null) given = nullptr;
        if (c.window == Case::Stale) {
            // Registering and unregistering at once yields a handle that is not null but no longer
            // names a window, which is a different case from passing null.
            given = RegisterWindow(nullptr);
            UnregisterWindow(given);
        }
        EXPECT_EQ(TWAIN_SelectImageSource(given), c.result);
        EXPECT_EQ(dsm->Names(), c.calls);
        EXPECT_EQ(BoxTexts(), c.boxes);
        EXPECT_EQ(TWAIN_CurrentState(), 1);
        // The stale case makes no request, and front() on an empty list is undefined.
        if (!dsm->calls.empty()) {
            const HWND parent = windowInDetail(dsm->calls.front().detail);
            if (c.window == Case::Caller)
                EXPECT_EQ(parent, window);
            else
                EXPECT_FALSE(IsWindow(parent)) << "the proxy window is gone again";
            // Matters for the null case: the manager must be handed a real parent even when the
            // caller gave none.
            EXPECT_NE(parent, nullptr);
        }
    }
}

// Lets each of the three start-up steps fail in turn. The tear-down undoes only what was reached:
// a refused ENABLEDS is followed by CLOSEDS and CLOSEDSM but no DISABLEDS, a refused OPENDS by
// CLOSEDSM alone. Unlike in source selection, a refused OPENDSM is still followed by CLOSEDSM.
TEST_F(TwainSession, StartUpFailuresShowTheirBoxAndTearDownToStateOne) {
    struct Case {
        const char* name;
        TW_UINT16 openDsmRc, openDsRc, enableRc;
        Names calls;
        QString boxStart;
        // Expected TWAIN_NotedError(): 4 after a refused OPENDS, 5 after a refused ENABLEDS, and 0
        // when the manager did not open, where no error is noted.
        int noted;
    };
    const QString report = "TWAIN_ReportLastError: an error occurred";
    const Case cases[] = {
        {"manager",
         TWRC_FAILURE,
         TWRC_SUCCESS,
         TWRC_SUCCESS,
         {"OPENDSM", "CLOSEDSM"},
         "Unable to open Source Manager (TWAIN_32.DLL)",
         0},
        {"source",
         TWRC_SUCCESS,
         TWRC_FAILURE,
         TWRC_SUCCESS,
         {"OPENDSM", "OPENDS", "STATUS", "CLOSEDSM"},
         report,
         4},
        {"enable",
         TWRC_SUCCESS,
         TWRC_SUCCESS,
         TWRC_FAILURE,
         {"OPENDSM", "OPENDS", "ENABLEDS", "STATUS", "CLOSEDS", "CLOSEDSM"},
         report,
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dsm->calls.clear();
        boxes.clear();
        dsm->openDsmRc = c.openDsmRc;
        dsm->openDsRc = c.openDsRc;
        dsm->enableRc = c.enableRc;
        // Handed out through the STATUS request, so it plays no part in the manager case, which
        // never gets as far as asking.
        dsm->conditionCode = TWCC_BADVALUE;
        EXPECT_EQ(TWAIN_AcquireImages(window, 0), nullptr);
        EXPECT_EQ(dsm->Names(), c.calls);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.startsWith(c.boxStart)) << boxes[0].text.toStdString();
        EXPECT_EQ(boxes[0].caption, "TWAIN Error");
        EXPECT_EQ(boxes[0].icon, TMsgIcon::Warning);
        EXPECT_EQ(TWAIN_NotedError(), c.noted);
        if (c.noted) {
            EXPECT_EQ(TWAIN_NotedReturnCode(), TWRC_FAILURE);
            EXPECT_EQ(TWAIN_NotedConditionCode(), TWCC_BADVALUE);
            EXPECT_TRUE(boxes[0].text.contains("TWCC_BADVALUE (Data parameter out of range)"));
        }
        // A failed start must not leave the caller's window disabled, or the user could not go on
        // working in it.
        EXPECT_TRUE(IsWindowEnabled(window));
    }
    // Still the box of the last case, so this line depends on "enable" standing last in the table.
    EXPECT_TRUE(boxes[0].text.contains("Failed to enable Data Source."));

    // A condition code past the table of texts (a newer one, as real scanners give) is shown by
    // its number rather than as nothing.
    boxes.clear();
    dsm->openDsRc = TWRC_FAILURE;
    dsm->enableRc = TWRC_SUCCESS;
    dsm->conditionCode = TWCC_PAPERJAM;
    EXPECT_EQ(TWAIN_AcquireImages(window, 0), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    // TWCC_PAPERJAM has the value 20, so the report ends in the return code's name and the bare
    // number.
    EXPECT_TRUE(boxes[0].text.endsWith("TWRC_FAILURE, 20")) << boxes[0].text.toStdString();
}

// Four runs, two return codes by two UI settings. TWRC_CHECKSTATUS from ENABLEDS must lead to a
// delivered page just as TWRC_SUCCESS does.
TEST_F(TwainSession, EnableWithCheckStatusCountsAsEnabledAndHideFlagClearsShowUI) {
    for (TW_UINT16 rc : {TWRC_SUCCESS, TWRC_CHECKSTATUS}) {
        for (int hide : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "rc " << rc << " hide " << hide);
            dsm->calls.clear();
            dsm->enableRc = rc;
            dsm->batches = {Pages({TWRC_XFERDONE})};
            TWAIN_HideSourceUI(hide);
            EXPECT_EQ(TWAIN_SourceUIHidden(), hide);
            EXPECT_NE(TWAIN_AcquireImages(window, 0), nullptr);
            ASSERT_GE(dsm->calls.size(), 3u);
            // Requests 0 and 1 are OPENDSM and OPENDS, so the third is the enabling one. The size
            // check above keeps the index valid.
            EXPECT_EQ(dsm->calls[2].name, "ENABLEDS");
            // The flag is the inverse of the setting: hide 0 expects "ShowUI=1", hide 1 expects
            // "ShowUI=0".
            EXPECT_EQ(dsm->calls[2].detail,
                      "ShowUI=" + std::to_string(1 - hide) + " ModalUI=0 parent=" + hexOf(window));
            EXPECT_EQ(TWAIN_ImageCount(), 1);
            // The handle returned by the scan was not kept, so the single page is freed through
            // the image list instead.
            TWAIN_FreeDib(TWAIN_ImageAt(0));
        }
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TwainSession, NamedSourceAndTheListOfSources) {
    dsm->sources = {"Flatbed", "Scripted Source"};
    std::vector<std::pair<std::string, int>> seen;
    // Captures nothing, so that it converts to a plain function pointer. The vector reaches it
    // through the context argument.
    auto visit = [](const char* name, int isDefault, void* context) {
        static_cast<std::vector<std::pair<std::string, int>>*>(context)->emplace_back(name,
                                                                                      isDefault);
    };
    EXPECT_EQ(TWAIN_EnumerateSources(visit, &seen), 2);
    // Two sources take one GETFIRST and two GETNEXT, the last of which only learns that the list
    // has ended.
    EXPECT_EQ(seen,
              (std::vector<std::pair<std::string, int>>{{"Flatbed", 0}, {"Scripted Source", 1}}));
    // The default is asked for after the list, when a default that depends on the devices
    // found is known.
    EXPECT_EQ(dsm->Names(),
              (Names{"OPENDSM", "GETFIRST", "GETNEXT", "GETNEXT", "GETDEFAULT", "CLOSEDSM"}));

    // The manager fills in the family of the source it opens; a later request by name must not
    // carry it over to another source.
    std::vector<std::string> familiesAsked;
    dsm->hook = [&](const ScriptedCall& call, TW_MEMREF data) -> std::optional<TW_UINT16> {
        // An empty optional leaves the answer to the script, so the hook watches and alters the
        // identity without deciding the result.
        if (call.name != "OPENDS") return std::nullopt;
        auto* identity = static_cast<TW_IDENTITY*>(data);
        // The field is a fixed array of 34 characters, so the length is bounded in case no
        // terminator is there.
        familiesAsked.emplace_back(identity->ProductFamily, strnlen(identity->ProductFamily, 34));
        std::strcpy(identity->ProductFamily, "Family of the default");
        return std::nullopt;
    };
    // The order matters: the default source is opened first and gets a family written into its
    // identity, and only then is Flatbed asked for, which must start with an empty family.
    for (const char* name : {"", "Flatbed"}) {
        dsm->calls.clear();
        dsm->batches = {Pages({TWRC_XFERDONE})};
        TWAIN_SetSourceProductName(name);
        HGLOBAL dib = TWAIN_AcquireImages(window, 0);
        EXPECT_NE(dib, nullptr);
        TWAIN_FreeDib(dib);
    }
    EXPECT_EQ(dsm->calls[1].detail, "Flatbed");
    ASSERT_EQ(familiesAsked.size(), 2u);
    EXPECT_EQ(familiesAsked[1], "");
    // The hook refers to familiesAsked by reference and would also run for the failing request
    // below.
    dsm->hook = nullptr;

    TWAIN_SetSourceProductName("No Such Scanner");
    EXPECT_EQ(TWAIN_AcquireImages(window, 0), nullptr);
    // Nothing cleared the boxes earlier in this test, so a count of one also shows that the
    // enumeration and both scans raised none.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("Unable to open default Data Source."));
    EXPECT_EQ(TWAIN_NotedConditionCode(), TWCC_NODS);
}

// Asked inside a scan (the main window's title while a PDF window scans), the layer names the
// default source that scan opened; inside a scan of a named source it cannot tell.
TEST_F(TwainSession, TheDefaultNamedInsideAScanIsTheSourceItOpened) {
    dsm->sources = {"Flatbed", "Scripted Source"};
    const struct {
        const char* opened;
        int answer;
        const char* name;
    } cases[] = {{"", 1, "Scripted Source"}, {"Flatbed", -1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opened);
        int answer = 0;
        // Filled beforehand so that the empty name expected for Flatbed shows the call wrote to
        // the buffer even when it answers -1.
        char name[64] = "unset";
        dsm->hook = [&](const ScriptedCall& call, TW_MEMREF) -> std::optional<TW_UINT16> {
            // By ENABLEDS the source is open and the scan is under way, so the question is asked
            // from inside TWAIN_AcquireImages.
            if (call.name == "ENABLEDS") answer = TWAIN_DefaultSourceName(name, sizeof name);
            return std::nullopt;
        };
        dsm->batches = {Pages({TWRC_XFERDONE})};
        TWAIN_SetSourceProductName(c.opened);
        TWAIN_FreeDib(TWAIN_AcquireImages(window, 0));
        EXPECT_EQ(answer, c.answer);
        EXPECT_STREQ(name, c.name);
    }
    dsm->hook = nullptr;
    TWAIN_SetSourceProductName("");
}

TEST_F(TwainSession, ManagerThatRefusesToCloseDoesNotWedgeTheLayer) {
    // Each refusal would otherwise leave the layer above state 1 for the rest of the process,
    // and the manager left open refuses to open again: the next scan binds a fresh copy.
    struct Case {
        const char* name;
        // A pointer to member lets one loop body set and later reset a different return code for
        // each case.
        TW_UINT16 ScriptedManager::*answer;
    };
    const Case cases[] = {{"CLOSEDSM", &ScriptedManager::closeDsmRc},
                          {"CLOSEDS", &ScriptedManager::closeDsRc},
                          {"DISABLEDS", &ScriptedManager::disableRc}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dsm->*c.answer = TWRC_FAILURE;
        dsm->batches = {Pages({TWRC_XFERDONE})};
        HGLOBAL first = TWAIN_AcquireImages(window, 0);
        // The page had already been transferred when the refusal came, so it must still reach the
        // caller.
        EXPECT_NE(first, nullptr);
        EXPECT_EQ(TWAIN_CurrentState(), 1);
        dsm->*c.answer = TWRC_SUCCESS;
        // A source that was not shut down properly may still hold its window. It is removed by
        // hand so that the second scan starts without it.
        if (dsm->sourceWindow) UnregisterWindow(dsm->sourceWindow);
        dsm->sourceWindow = nullptr;
        dsm->calls.clear();
        dsm->batches = {Pages({TWRC_XFERDONE})};
        HGLOBAL second = TWAIN_AcquireImages(window, 0);
        EXPECT_NE(second, nullptr);
        // The complete sequence of an undisturbed one-page scan, which shows that nothing of the
        // refusal carried over.
        EXPECT_EQ(dsm->Names(), (Names{"OPENDSM", "OPENDS", "ENABLEDS", "NATIVEXFER", "ENDXFER",
                                       "DISABLEDS", "CLOSEDS", "CLOSEDSM"}));
        TWAIN_FreeDib(first);
        TWAIN_FreeDib(second);
    }
    EXPECT_TRUE(boxes.empty());
}

// With no source open, both send functions return 0 by themselves. The condition code is
// TWCC_SEQERROR although the manager was never asked, as the empty request list at the end
// confirms.
TEST_F(TwainSession, SourceCallsOutsideAnOpenSourceFailAndReport) {
    EXPECT_EQ(TWAIN_SendToSource(DG_CONTROL, DAT_STATUS, MSG_GET, nullptr), 0);
    EXPECT_EQ(TWAIN_LastReturnCode(), TWRC_FAILURE);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Assertion failed");
    EXPECT_EQ(boxes[0].caption, "ACQUIRO");
    EXPECT_EQ(boxes[0].icon, TMsgIcon::None);
    EXPECT_EQ(TWAIN_QueryConditionCode(), TWCC_SEQERROR);
    EXPECT_EQ(TWAIN_SendToManager(DG_CONTROL, DAT_STATUS, MSG_GET, nullptr), 0);
    EXPECT_TRUE(dsm->calls.empty());
    EXPECT_EQ(TWAIN_LayerVersion(), 106);
}
