// What the device's own option values mean to the source: mode and source names as backends
// spell them, settings moved onto what a device offers, and the remembered settings file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "dsm/sane/sane_device.h"
#include "dsm/sane/sane_settings.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Pins down how the values SANE drivers give are read, without opening a device: names go through
// ClassifySaneMode, IsFeederSource and SourceTitle, wishes through FitSettings, and whole settings
// through a save and a load of twain.ini. The tests of names and of fitting walk tables and print
// the input that failed. The file test works under scratch() and clears its config folder first,
// so that a file left by an earlier run cannot answer for it.
fs::path scratch() {
    return ScratchRoot();
}

TEST(SaneModeNames, AreReadAsBackendsSpellThem) {
    using T = TSanePixelType;
    // A colour word counts inside a longer name, as in "24bit Color[Fast]", but not beside a
    // one-bit word: "Color Lineart" holds both and must give no type, so taking the first word
    // that matches is not enough.
    struct Case {
        const char* mode;
        std::optional<T> type;
    } cases[] = {
        {"Color", T::Rgb},
        {"24bit Color[Fast]", T::Rgb},
        {"Colour", T::Rgb},
        {"Gray", T::Gray},
        {"True Gray", T::Gray},
        {"Grayscale", T::Gray},
        {"Lineart", T::BlackWhite},
        {"Binary", T::BlackWhite},
        {"Black & White", T::BlackWhite},
        {"Halftone", T::BlackWhite},
        {"Monochrome", T::BlackWhite},
        {"Color Lineart", std::nullopt},
        {"Color Halftone", std::nullopt},
        {"Infrared", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassifySaneMode(c.mode), c.type) << c.mode;
}

TEST(SaneSourceNames, TellFeedersAndGetRussianTitles) {
    // "Duplex" counts as a feeder even without "ADF" beside it. A source with no title of its own
    // shows the device's word ("Camera"), and the transparency adapter keeps its SANE name in
    // brackets.
    struct Case {
        const char* source;
        bool feeder;
        const char* title;
    } cases[] = {
        {"Flatbed", false, "Планшет"},
        {"Normal", false, "Планшет"},
        {"Automatic Document Feeder", true, "Автоподатчик"},
        {"ADF", true, "Автоподатчик"},
        {"ADF Front", true, "Автоподатчик"},
        {"ADF Back", true, "Автоподатчик, обратная сторона"},
        {"ADF Duplex", true, "Автоподатчик, с двух сторон"},
        {"Duplex", true, "Автоподатчик, с двух сторон"},
        {"Transparency Adapter", false, "Слайд-адаптер (Transparency Adapter)"},
        {"Camera", false, "Camera"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFeederSource(c.source), c.feeder) << c.source;
        EXPECT_EQ(SourceTitle(c.source), c.title) << c.source;
    }
}

TEST(SaneFitSettings, MoveOntoWhatTheDeviceOffers) {
    TSaneOffer offer;
    offer.sources = {"Flatbed", "ADF"};
    offer.pixelTypes = {TSanePixelType::BlackWhite, TSanePixelType::Gray};
    offer.resolutions = {75, 150, 300, 600};
    // With 75, 150, 300 and 600 offered, 200 goes to 150 (50 away, while 300 is 100 away) and 5000
    // to 600. A missing source gives the first one offered, missing colour gives grey although
    // black and white is listed first, and B5 gives A4.
    struct Case {
        TSaneScanSettings wanted;
        TSaneScanSettings fitted;
    } cases[] = {
        {{"ADF", TSanePixelType::Gray, 300, "A5"}, {"ADF", TSanePixelType::Gray, 300, "A5"}},
        {{"Film", TSanePixelType::Gray, 300, "A4"}, {"Flatbed", TSanePixelType::Gray, 300, "A4"}},
        {{"ADF", TSanePixelType::Rgb, 300, "A4"}, {"ADF", TSanePixelType::Gray, 300, "A4"}},
        {{"ADF", TSanePixelType::Gray, 200, "A4"}, {"ADF", TSanePixelType::Gray, 150, "A4"}},
        {{"ADF", TSanePixelType::Gray, 5000, "A4"}, {"ADF", TSanePixelType::Gray, 600, "A4"}},
        {{"ADF", TSanePixelType::Gray, 300, "B5"}, {"ADF", TSanePixelType::Gray, 300, "A4"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitSettings(c.wanted, offer), c.fitted) << c.wanted.source;

    TSaneOffer noSources = offer;
    noSources.sources.clear();
    EXPECT_EQ(FitSettings({"ADF", TSanePixelType::Gray, 300, "A4"}, noSources).source, "");
}

TEST(SaneSettingsFile, KeepsEachDevicesOwnSettings) {
    const std::string file = (scratch() / "config" / "velorin" / "twain.ini").string();
    fs::remove_all(scratch() / "config");
    // A device name that would end the section header early.
    const std::string odd = "net:host]x:test:0";
    const TSaneScanSettings first{"ADF Duplex", TSanePixelType::BlackWhite, 600, "Legal"};
    const TSaneScanSettings second{"Flatbed", TSanePixelType::Gray, 150, "Max"};
    ASSERT_TRUE(SaveSaneSettings(file, "test:0", first));  // creates the folder
    ASSERT_TRUE(SaveSaneSettings(file, odd, second));
    EXPECT_EQ(LoadSaneSettings(file, "test:0"), first);
    EXPECT_EQ(LoadSaneSettings(file, odd), second);
    // A device without a section gets the defaults, not what test:0 has stored.
    EXPECT_EQ(LoadSaneSettings(file, "test:1"), TSaneScanSettings{});

    // Edited by hand: what cannot be read keeps its default.
    std::ofstream(file) << "[SANE test:0]\nMode=sepia\nResolution=abc\nSize=B5\n"
                           "[SANE test:1]\nResolution=-300\n";
    // Opening the stream above emptied the file, so the values saved earlier are gone and cannot
    // stand in for the unreadable ones.
    EXPECT_EQ(LoadSaneSettings(file, "test:0"), TSaneScanSettings{});
    EXPECT_EQ(LoadSaneSettings(file, "test:1").resolution, 300);

    // A file where the folder should be: the write fails and says so.
    std::ofstream(scratch() / "blocker") << "x";
    // The path runs through a plain file, so the folder cannot be made even by a user whom
    // permissions would not stop.
    EXPECT_FALSE(SaveSaneSettings((scratch() / "blocker" / "twain.ini").string(), "test:0", first));
}

// XDG_CONFIG_HOME is used as it stands, with velorin/twain.ini under it; the path built from HOME
// gets .config in between.
TEST(SaneSettingsFile, FollowsTheConfigurationHome) {
    setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(SaneSettingsFile(), "/somewhere/config/velorin/twain.ini");
    setenv("XDG_CONFIG_HOME", "", 1);
    setenv("HOME", "/home/operator", 1);
    EXPECT_EQ(SaneSettingsFile(), "/home/operator/.config/velorin/twain.ini");
}

}  // namespace
