// Automatic names, forbidden characters and the auto-save checks with their messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "app/auto_save_checks.h"
#include "app/file_naming.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Checks how page files are numbered on disk and which messages the auto-save fields lead to. The
// fixture takes a folder from FreshScratchFolder before each test, and touch() puts one-byte files
// in it to make names collide. A naming test asks for a name, creates the file, and asks again,
// because the next free number depends on what the folder holds at that moment. The character
// tests need no folder. The last test feeds folder and name pairs through CheckAutoSaveFields and
// compares text and caption.
class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override { folder_ = FreshScratchFolder(); }
    void touch(const std::string& name) { std::ofstream(folder_ / name) << "x"; }
    std::string folder() const { return folder_.string(); }
    fs::path folder_;
};

// The order counts as well as the set: the message for a bad name, spelled out in the last test,
// lists the characters in this sequence.
const std::string kForbidden = "\\/:<>,|\"*&^%$#@[]{}'";

}  // namespace

TEST_F(ScratchFolder, AutomaticNameTakesTheFirstFreeNumberForEveryPage) {
    touch("doc_2.jpg");
    std::vector<std::string> saved;
    for (int page = 0; page < 3; ++page) {
        // With doc_2.jpg on disk the first call finds 1 free, the second passes 1 and 2 and gives
        // 3, and the third gives 4.
        const std::string name = NextAutomaticFileName(folder() + "/", "doc");
        saved.push_back(fs::path(name).filename().string());
        // Creating the file takes the number; without it the next call would return the same name.
        std::ofstream(name) << "page";
    }
    EXPECT_EQ(saved, (std::vector<std::string>{"doc_1.jpg", "doc_3.jpg", "doc_4.jpg"}));

    // A number freed by deleting its file is used again.
    fs::remove(folder_ / "doc_3.jpg");
    EXPECT_EQ(NextAutomaticFileName(folder() + "/", "doc"), folder() + "/doc_3.jpg");
}

TEST_F(ScratchFolder, AutomaticNameSkipsAFolderBearingTheName) {
    // A search that looked at regular files alone would give doc_1.jpg here, a name that cannot be
    // opened for writing.
    fs::create_directory(folder_ / "doc_1.jpg");
    EXPECT_EQ(NextAutomaticFileName(folder() + "/", "doc"), folder() + "/doc_2.jpg");
}

TEST_F(ScratchFolder, AutomaticNameAddsTheMissingDelimiter) {
    EXPECT_EQ(NextAutomaticFileName(folder(), "Скан"), folder() + "/Скан_1.jpg");
    // The number is put in as given, without padding, and the folder's own slash is not doubled.
    EXPECT_EQ(AutomaticFileName("/scans/", "doc", 12), "/scans/doc_12.jpg");
}

TEST(ForbiddenFileNameChars, AreTheTwentyInTheirOrder) {
    EXPECT_EQ(std::string(ForbiddenFileNameChars), kForbidden);
    EXPECT_EQ(kForbidden.size(), 20u);
}

TEST(IsValidFileName, RefusesEachForbiddenCharacterAloneAndInsideAName) {
    for (const char c : kForbidden) {
        SCOPED_TRACE(std::string("character ") + c);
        EXPECT_FALSE(IsValidFileName(std::string(1, c)));
        EXPECT_FALSE(IsValidFileName("Договор" + std::string(1, c) + "2024"));
    }
    // Control characters are refused like the forbidden ones; a Cyrillic letter whose UTF-8
    // bytes fall in the C1 range after its lead byte is not one.
    for (const char* control : {"a\nb", "doc\r", "\tdoc", "\x1B[31mred", "a\x7F",
                                "a\xC2\x9B"
                                "b"}) {
        // The last entry is split in two because \x takes in all the hex digits that follow, so an
        // unsplit b would become part of the escape.
        EXPECT_FALSE(IsValidFileName(control)) << control;
    }
    // The length is given because a view made from the literal alone would end at the zero byte
    // and test just "a".
    EXPECT_FALSE(IsValidFileName(std::string_view("a\0b", 3)));
    // The letter Д is the bytes D0 94, so a check of single bytes would take 94 for a control
    // character. A lone space is a valid name.
    for (const char* good : {"doc", "Договор №5", "a b", "scan.2024-01_x", " ", "Счёт Д"}) {
        EXPECT_TRUE(IsValidFileName(good)) << good;
    }
}

TEST_F(ScratchFolder, AutoSaveChecksRunInOrderAndStopAtTheFirstFailure) {
    touch("plain-file");
    struct Case {
        std::string folder;
        std::string baseName;
        std::optional<OperatorMessage> expected;
    };
    const OperatorMessage noFolder{"Введите каталог!", ""};
    const OperatorMessage noName{"Введите имя документа(ов)!", ""};
    const OperatorMessage forbidden{"В имени файла не должно быть символов: \\/:<>,|\"*&^%$#@[]{}'",
                                    "Внимание"};
    // Rows with two faults fix the order: an empty folder is reported even when the name is empty
    // or holds a bar. A name of three spaces passes, since it is not trimmed before the test for
    // emptiness.
    const Case cases[] = {
        {"", "doc", noFolder},
        {folder() + "/missing", "doc",
         OperatorMessage{"Каталог «" + folder() + "/missing» не существует.", ""}},
        {folder() + "/plain-file", "doc",
         OperatorMessage{"Каталог «" + folder() + "/plain-file» не существует.", ""}},
        {"", "", noFolder},
        {"", "a|b", noFolder},
        {folder(), "", noName},
        {folder(), "a|b", forbidden},
        {folder(), "doc'", forbidden},
        {folder(), "   ", std::nullopt},
        {folder() + "/", "doc", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("folder '" + c.folder + "', name '" + c.baseName + "'");
        const auto got = CheckAutoSaveFields(c.folder, c.baseName);
        // ASSERT leaves the test when just one side holds a message, so the comparisons below do
        // not read an empty optional.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(got->text, c.expected->text);
            EXPECT_EQ(got->caption, c.expected->caption);
        }
    }
}
