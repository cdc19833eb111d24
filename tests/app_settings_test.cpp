// The settings of the main window: load order with the click rules, clamping, number formats,
// the eleven keys stored in order, and the rules' invariant.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/settings.h"
#include "platform/ini/ini_file.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Runs the loading and storing code against a real ini file in a scratch folder: a test writes
// text, loads it into a fresh TMainSettings and compares fields, or stores a filled one and reads
// the file back. The plain tests at the end need no file, as they call the click rules on the
// struct itself. The same rules run during a load, so a stored state that breaks them comes back
// changed.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override { path_ = (FreshScratchFolder() / "velorin.ini").string(); }
    TMainSettings load(const std::string& text) {
        // Empty text writes nothing, which is how a case gets a missing file. The temporary stream
        // closes at the end of this statement, so the text is on disk before TIniFile reads it.
        if (!text.empty()) std::ofstream(path_) << text;
        TMainSettings settings;
        LoadMainSettings(TIniFile(path_), settings);
        return settings;
    }
    std::string path_;
};

std::string jpeg(const std::string& lines) {
    return "[JPEGCompress]\n" + lines;
}

}  // namespace

TEST_F(SettingsFile, LoadAppliesEachKeyInOrderWithTheClickRules) {
    struct Case {
        const char* what;
        std::string file;
        bool byPercent, toSize, proportional, width, height;
    };
    // Each key is applied over the state left by the one before, starting from the design state.
    // In the last case ReSizeToProp=0 ticks both sizes, and the later ReSizeToHeight=0 can't
    // untick height.
    const Case cases[] = {
        {"no file: the design state", "", true, false, true, true, false},
        {"both resize modes on: the later one wins", jpeg("ReSizeByProc=1\nReSizeTo=1\n"), false,
         true, true, true, false},
        {"both resize modes off: neither", jpeg("ReSizeByProc=0\nReSizeTo=0\n"), false, false, true,
         true, false},
        {"proportional to width and height: height unticks width",
         jpeg("ReSizeToProp=1\nReSizeToWidth=1\nReSizeToHeight=1\n"), true, false, true, false,
         true},
        {"not proportional: both sizes stay ticked",
         jpeg("ReSizeToProp=0\nReSizeToWidth=1\nReSizeToHeight=0\n"), true, false, false, true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty case doesn't overwrite the path, so a file left by an earlier case would be
        // loaded in its place.
        fs::remove(path_);
        const TMainSettings s = load(c.file);
        EXPECT_EQ(s.resizeByPercent, c.byPercent);
        EXPECT_EQ(s.resizeToSize, c.toSize);
        EXPECT_EQ(s.proportional, c.proportional);
        EXPECT_EQ(s.fitWidth, c.width);
        EXPECT_EQ(s.fitHeight, c.height);
    }
}

TEST_F(SettingsFile, NeitherModeTickedResizesToASize) {
    const TMainSettings s = load(jpeg("ReSizeByProc=0\nReSizeTo=0\n"));
    // With both modes off the page options still need one of the two, and it is the size, not the
    // percentage.
    EXPECT_FALSE(PageSaveOptionsFrom(s).byPercent);
}

TEST_F(SettingsFile, IntegersAreClampedReadInHexAndJunkKeepsTheCurrentState) {
    struct Case {
        std::string file;
        int quality, percent, width, height;
    };
    // Quality is held to 5..100 and ReSize to 10..100, so 3 becomes 5 and 150 becomes 100. Width
    // and height have no such limits: -7 and 0 pass through. Hex may start with $, x or 0x, so $32
    // gives 50. Empty text, a number too large or trailing letters leave the defaults 85, 100, 200
    // and 100.
    const Case cases[] = {
        {jpeg("Quality=3\nReSize=150\n"), 5, 100, 200, 100},
        {jpeg("Quality=101\nReSize=5\n"), 100, 10, 200, 100},
        {jpeg("Quality=$32\nReSize=0x14\nReSizeToWidthVal=x10\nReSizeToHeightVal=0XFF\n"), 50, 20,
         16, 255},
        {jpeg("Quality=  +60\nReSizeToWidthVal=-7\nReSizeToHeightVal=0\n"), 60, 100, -7, 0},
        {jpeg("Quality=abc\nReSize=\nReSizeToWidthVal=99999999999\nReSizeToHeightVal=12px\n"), 85,
         100, 200, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove(path_);
        const TMainSettings s = load(c.file);
        EXPECT_EQ(s.quality, c.quality);
        EXPECT_EQ(s.percent, c.percent);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
    }
}

TEST_F(SettingsFile, BooleansTakeAnyNonZeroNumberAsTicked) {
    const TMainSettings s = load("[Scanner]\nHideUI=$10\nAutoSave=-1\n");
    EXPECT_TRUE(s.hideSourceUI);
    EXPECT_TRUE(s.autoSave);
    fs::remove(path_);
    // "yes" is not a number, so HideUI keeps its initial unticked state.
    const TMainSettings junk = load("[Scanner]\nHideUI=yes\nAutoSave=0\n");
    EXPECT_FALSE(junk.hideSourceUI);
    EXPECT_FALSE(junk.autoSave);
}

TEST_F(SettingsFile, StoreWritesTheElevenKeysInOrderAndLoadsBack) {
    TMainSettings s;
    s.quality = 40;
    s.percent = 55;
    // The flags must already obey the click rules, or the reload would alter them and the final
    // comparison fail. Proportional off goes with both sizes ticked, and just one resize mode is
    // on.
    s.resizeByPercent = false;
    s.resizeToSize = true;
    s.proportional = false;
    s.fitWidth = true;
    s.fitHeight = true;
    s.width = 1240;
    s.height = -3;
    s.hideSourceUI = true;
    s.autoSave = true;
    s.fileName = "Договор";
    s.folder = "/home/anna/Сканы/";
    TIniFile ini(path_);
    StoreMainSettings(ini, s);

    // The ini object is still alive here, so the values must reach the disk within
    // StoreMainSettings, not when the object is destroyed.
    std::ifstream in(path_);
    std::vector<std::string> keys;
    for (std::string line; std::getline(in, line);) {
        // Either line ending is accepted, and blank lines are dropped below, so only the text and
        // order of the other lines count.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        keys.push_back(line);
    }
    const std::vector<std::string> expected = {"[JPEGCompress]",
                                               "Quality=40",
                                               "ReSize=55",
                                               "ReSizeByProc=0",
                                               "ReSizeTo=1",
                                               "ReSizeToProp=0",
                                               "ReSizeToWidth=1",
                                               "ReSizeToHeight=1",
                                               "ReSizeToWidthVal=1240",
                                               "ReSizeToHeightVal=-3",
                                               "[Scanner]",
                                               "HideUI=1",
                                               "AutoSave=1",
                                               "AutoSaveName=Договор",
                                               "AutoSaveFolder=/home/anna/Сканы/"};
    std::vector<std::string> meaningful;
    for (const auto& line : keys) {
        if (!line.empty()) meaningful.push_back(line);
    }
    EXPECT_EQ(meaningful, expected);

    TMainSettings back;
    LoadMainSettings(TIniFile(path_), back);
    EXPECT_EQ(back, s);
}

// A file written before the auto-save fields were remembered loads as it did, the fields empty.
TEST_F(SettingsFile, AnOlderFileWithoutTheAutoSaveFieldsLeavesThemEmpty) {
    std::ofstream(path_) << "[JPEGCompress]\nQuality=40\n[Scanner]\nAutoSave=1\n";
    TMainSettings loaded;
    LoadMainSettings(TIniFile(path_), loaded);
    // Comparing the whole struct also shows that keys absent from the file leave their fields at
    // the defaults.
    TMainSettings expected;
    expected.quality = 40;
    expected.autoSave = true;
    EXPECT_EQ(loaded, expected);
}

TEST_F(SettingsFile, StoreRaisesWhenTheFileCannotBeWritten) {
    // The parent folder doesn't exist, so the file can't be created whatever the user's
    // permissions. Construction stays outside EXPECT_THROW because the exception has to come from
    // the store.
    TIniFile ini(path_ + ".missing-folder/velorin.ini");
    EXPECT_THROW(StoreMainSettings(ini, TMainSettings{}), EIniFileException);
}

TEST(ProportionRules, KeepTheirInvariantAfterEveryClick) {
    // Every sequence of five clicks on the three boxes, from the design state.
    enum Box { Prop, Width, Height };
    // Each code is a five-digit number in base 3, lowest digit first, one digit a click. Code 5 is
    // 2 + 1*3, which gives the clicks HWPPP. The checks run after every step, so shorter sequences
    // are covered too.
    for (int code = 0; code < 3 * 3 * 3 * 3 * 3; ++code) {
        TMainSettings s;
        std::ostringstream trace;
        for (int step = 0, c = code; step < 5; ++step, c /= 3) {
            const Box box = Box(c % 3);
            // The letters must stay in the order of the Box values, which index them.
            trace << "PWH"[box];
            bool ticked = false;
            switch (box) {
                case Prop:
                    // The flag flips before the handler runs, since the handler works from the
                    // box's new state.
                    s.proportional = !s.proportional;
                    s.ProportionalClicked();
                    break;
                case Width:
                    // Takes the new value before the rule can change it. It stays false for an
                    // untick, so the check on the box just ticked is skipped then.
                    ticked = s.fitWidth = !s.fitWidth;
                    s.FitWidthClicked();
                    break;
                case Height:
                    ticked = s.fitHeight = !s.fitHeight;
                    s.FitHeightClicked();
                    break;
            }
            SCOPED_TRACE(trace.str());
            if (s.proportional) {
                // Exactly one size is ticked while proportional, so unticking width has to tick
                // height, and the reverse.
                ASSERT_NE(s.fitWidth, s.fitHeight);
                // The box just ticked is the one that counts.
                if (box == Width && ticked) {
                    ASSERT_TRUE(s.fitWidth);
                }
                if (box == Height && ticked) {
                    ASSERT_TRUE(s.fitHeight);
                }
            } else {
                // Without proportion both sizes are needed, so a click that unticks one must end
                // with it ticked again.
                ASSERT_TRUE(s.fitWidth && s.fitHeight);
            }
        }
    }
}

TEST(ResizeModeRules, TickingOneUnticksTheOther) {
    TMainSettings s;
    // Percent is on in the design state, so this tick has something to turn off.
    s.SetResizeToSize(true);
    EXPECT_FALSE(s.resizeByPercent);
    s.SetResizeByPercent(true);
    EXPECT_FALSE(s.resizeToSize);
    s.SetResizeByPercent(false);  // unticking runs no rule
    // Both modes are now off, a state the rules allow.
    EXPECT_FALSE(s.resizeToSize);
}
