// The installed program, run by a user who cannot write its folders, keeps its settings and its
// page cache in the user's folders and reads the help page from its data folder.
//
// The test installs the build into a staging folder (cmake --install), puts a copy of itself
// into the staged bin/ (its run path prefers the staged private folder, so the copy runs as the
// installed program does) and runs the InstalledProgram cases there one process at a time, so
// the settings really go through a restart: as nobody when it runs as root, else with the staged
// tree made read-only.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QProcess>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "folderdlg/ofd_form.h"
#include "pdfscan/pdf_frm.h"
#include "platform/streams/files.h"
#include "platform/system/program_folders.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/speed_button.h"
#include "platform/ui/spin_edit.h"
#include "tests/support/test_application.h"

namespace fs = std::filesystem;

namespace {

auto& application = AddTestApplication("install_user_folders_test");

constexpr int kStoredQuality = 42;

// The boxes shown and the files opened while this lives; boxes are answered OK.
struct TSeenDialogs {
    std::vector<QString> boxes;
    std::vector<QString> opened;
    DialogSeam seam{[this](const MessageBoxRequest& r) {
                        boxes.push_back(r.text);
                        return IDOK;
                    },
                    {},
                    [this](const ShellOpenRequest& r) {
                        opened.push_back(r.path);
                        return true;
                    }};
    TSeenDialogs() { SetDialogSeam(&seam); }
    ~TSeenDialogs() { SetDialogSeam(nullptr); }
};

// The cases of the installed copy; skipped when this runs from the build tree.
class InstalledProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (!InstalledDataFolder()) GTEST_SKIP() << "runs in the staged copy only";
    }
};

TEST_F(InstalledProgram, StoresItsSettingsWhenClosed) {
    TSeenDialogs dialogs;
    TForm1 form;
    form.show();
    form.SpinEdit2->SetValue(kStoredQuality);
    { TOFDFRM chooser(&form); }  // the folder chooser stores its last folder when it goes
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().toStdString();
}

TEST_F(InstalledProgram, ReadsItsSettingsAfterARestart) {
    TForm1 form;
    EXPECT_EQ(form.SpinEdit2->Value(), kStoredQuality);
}

TEST_F(InstalledProgram, PdfWindowListsScannedPagesAndHelpComesFromTheDataFolder) {
    TSeenDialogs dialogs;
    TForm1 form;
    form.show();
    if (!form.CheckBox4->isChecked()) form.CheckBox4->click();  // no scanner window
    form.PngSpeedButton2->click();
    const auto windows = form.findChildren<TPdfFrm*>();
    ASSERT_EQ(windows.size(), 1);
    // The program's icon on both windows, from the smallest size the theme gets to the largest.
    for (const QWidget* window :
         {static_cast<QWidget*>(&form), static_cast<QWidget*>(windows[0])}) {
        const QList<QSize> sizes = window->windowIcon().availableSizes();
        EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(256, 256)))
            << window->windowTitle().toStdString();
    }
    windows.front()->PngSpeedButton1Click();
    EXPECT_EQ(windows.front()->PageCount(), 3);
    const std::string cache = std::string(std::getenv("XDG_CACHE_HOME")) + "/velorin/cash/";
    for (const std::string& page : windows.front()->PagePaths())
        EXPECT_EQ(page.rfind(cache, 0), 0u) << page;
    EXPECT_TRUE(dialogs.boxes.empty());

    form.PngSpeedButton3->click();
    ASSERT_EQ(dialogs.opened.size(), 1u);
    EXPECT_EQ(dialogs.opened[0].toStdString(), *InstalledDataFolder() + "help.html");
}

// Runs a program to its end (or kills it after the timeout); exit code and output.
struct TRun {
    int exitCode = -1;
    std::string output;
};

TRun RunProgram(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                uid_t user = geteuid(), gid_t group = getegid()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (user != geteuid()) {
        process.setChildProcessModifier([user, group] {
            if (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(user) != 0) _exit(126);
        });
    }
    process.start(program, arguments);
    TRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.output = "timed out\n";
    } else if (process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    run.output += process.readAll().toStdString();
    return run;
}

// A staged install in a fresh folder under /tmp, which any user can reach; removed at the end.
class StagedInstall {
public:
    StagedInstall() {
        std::string pattern = (fs::temp_directory_path() / "velorin-install-XXXXXX").string();
        if (mkdtemp(pattern.data())) root_ = pattern;
        if (!root_.empty()) fs::permissions(root_, fs::perms(0755));
    }
    ~StagedInstall() {
        if (root_.empty()) return;
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(root_, ignored))
            if (entry.is_directory(ignored)) fs::permissions(entry, fs::perms(0755), ignored);
        fs::remove_all(root_, ignored);
    }
    StagedInstall(const StagedInstall&) = delete;
    StagedInstall& operator=(const StagedInstall&) = delete;
    const fs::path& Root() const { return root_; }
    fs::path Prefix() const { return root_ / "usr"; }

private:
    fs::path root_;
};

std::vector<fs::path> EntriesBelow(const fs::path& folder) {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    return entries;
}

TEST(InstallUserFolders, InstalledProgramKeepsItsFilesInTheUsersFolders) {
    if (InstalledDataFolder()) GTEST_SKIP() << "the staged copy runs the InstalledProgram cases";
    const char* build = std::getenv("VELORIN_BUILD_DIR");
    const char* cmake = std::getenv("VELORIN_CMAKE");
    ASSERT_TRUE(build && cmake) << "run through ctest";

    StagedInstall stage;
    ASSERT_FALSE(stage.Root().empty());
    const TRun install =
        RunProgram(QString::fromUtf8(cmake),
                   {QStringLiteral("--install"), QString::fromUtf8(build),
                    QStringLiteral("--prefix"), QString::fromStdString(stage.Prefix().string())});
    ASSERT_EQ(install.exitCode, 0) << install.output;
    const fs::path program = stage.Prefix() / "bin" / "install_user_folders_test";
    fs::copy_file(ExecutableFilePath(), program);
    const std::vector<fs::path> installed = EntriesBelow(stage.Prefix());

    // The user: nobody when we are root, else we ourselves without write access to the tree.
    const fs::path home = stage.Root() / "home";
    fs::create_directory(home);
    uid_t user = geteuid();
    gid_t group = getegid();
    if (user == 0) {
        const passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        user = nobody->pw_uid;
        group = nobody->pw_gid;
        ASSERT_EQ(chown(home.c_str(), user, group), 0);
    } else {
        for (const fs::path& entry : installed)
            if (fs::is_directory(entry)) fs::permissions(entry, fs::perms(0555));
        fs::permissions(stage.Prefix(), fs::perms(0555));
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.string()));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       QString::fromStdString((home / "config").string()));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"),
                       QString::fromStdString((home / "cache").string()));
    environment.insert(QStringLiteral("VELORIN_VIRTUAL_SCANNER"),
                       QStringLiteral("pages=3;width=120;height=170;dpi=72"));
    environment.remove(QStringLiteral("WINDIR"));
    for (const char* test : {"StoresItsSettingsWhenClosed", "ReadsItsSettingsAfterARestart",
                             "PdfWindowListsScannedPagesAndHelpComesFromTheDataFolder"}) {
        SCOPED_TRACE(test);
        const TRun run = RunProgram(
            QString::fromStdString(program.string()),
            {QStringLiteral("--gtest_filter=InstalledProgram.") + QString::fromUtf8(test)},
            environment, user, group);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // A skip would pass too: the case must really have run in the installed copy.
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("SKIPPED"), std::string::npos) << run.output;
    }

    std::ifstream settings(home / "config" / "velorin" / "velorin.ini");
    const std::string stored{std::istreambuf_iterator<char>(settings), {}};
    EXPECT_NE(stored.find("Quality=" + std::to_string(kStoredQuality)), std::string::npos);
    EXPECT_NE(stored.find("[OpenFolderDialog]"), std::string::npos) << stored;
    struct stat cache {};
    ASSERT_EQ(stat((home / "cache" / "velorin").c_str(), &cache), 0);
    EXPECT_EQ(cache.st_mode & 0777, 0700u);
    EXPECT_EQ(cache.st_uid, user);
    // The window's pages went when it closed; the installed tree is as the install left it.
    EXPECT_TRUE(fs::is_empty(home / "cache" / "velorin" / "cash"));
    EXPECT_EQ(EntriesBelow(stage.Prefix()), installed);
}

}  // namespace
