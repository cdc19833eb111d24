/*
 * Checks the reading and writing of INI settings files, both through TIniFile and through the
 * profile functions. Most tests put exact bytes into a file in a scratch folder, call the code and
 * compare the returned value or the whole file, so that line ends, comments and untouched lines
 * count too. Reads that find nothing usable give the caller's default, while refused writes leave
 * the file as it was: the profile function returns false and TIniFile raises EIniFileException.
 * The last tests cover paths that are no ordinary settings file, a FIFO and a file over the size
 * limit.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>

#include "platform/ini/ini_file.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

TEST(ProfileIntegerTest, ReadingRule) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    // Decimal text must fit a signed 32-bit value, but hexadecimal may fill all 32 bits and is
    // taken as a bit pattern, so $FFFFFFFF is -1 while 2147483648 is refused. Leading blanks are
    // skipped, one sign is allowed, and a prefix without digits or any stray character after the
    // digits gives no value, not a partial one.
    const Case cases[] = {
        {"42", 42},
        {"   7", 7},
        {"\t-15", -15},
        {"+3", 3},
        {"$1F", 31},
        {"x1F", 31},
        {"X1f", 31},
        {"0x1F", 31},
        {"0X1f", 31},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$100000000", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"--1", std::nullopt},
        {"12a", std::nullopt},
        {"1 2", std::nullopt},
        {"$1G", std::nullopt},
        {"abc", std::nullopt},
        {"0", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseProfileInteger(c.text), c.value) << c.text;
}

class IniTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Some tests count the entries of this folder, so it has to start out empty.
        dir_ = FreshScratchFolder();
        file_ = (dir_ / "velorin.ini").string();
    }
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next call reads it. Binary mode keeps \r\n as given.
    void put(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
    std::string text() const {
        std::ifstream in(file_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
    std::string file_;
};

TEST_F(IniTest, ReadsKeysIgnoringCaseAndTrimming) {
    // The section appears twice in different case, and the first one wins: Quality is 85, not 1.
    // Blanks around a value are dropped, then one pair of quotes, so the blanks inside the quotes
    // stay.
    put("; settings\n[JPEGCompress]\nQuality = 85 \nName=\"  quoted \"\n\n[Scanner]\nHideUI=1\n"
        "[jpegcompress]\nquality=1\n");
    TIniFile ini(file_);
    EXPECT_EQ(ini.ReadInteger("jpegcompress", "QUALITY", 5), 85);
    EXPECT_EQ(ini.ReadString("JPEGCompress", "Name", ""), "  quoted ");
    EXPECT_TRUE(ini.ReadBool("SCANNER", "hideui", false));
    EXPECT_EQ(ini.ReadInteger("Scanner", "Missing", -3), -3);
    EXPECT_EQ(ini.ReadString("Nowhere", "Key", "dflt"), "dflt");
    // The file changes under a TIniFile that already exists. Text that is no integer and an empty
    // value both fall back to the default, while $0 is a valid number and therefore false.
    put("[S]\nN=junk\nB=$0\nE=\n");
    EXPECT_EQ(ini.ReadInteger("S", "N", 9), 9);
    EXPECT_TRUE(ini.ReadBool("S", "Missing", true));
    EXPECT_FALSE(ini.ReadBool("S", "B", true));
    EXPECT_EQ(ini.ReadInteger("S", "E", 4), 4);  // read again: nothing is cached
    EXPECT_EQ(TIniFile((dir_ / "none.ini").string()).ReadInteger("S", "N", 11), 11);
}

TEST_F(IniTest, ReadsAtMostTheLimit) {
    const std::string longPath = "/" + std::string(3000, 'a');
    put("[OpenFolderDialog]\nLastPath=" + longPath + "\n[R]\nP=Папка\n");
    TIniFile ini(file_);
    // The path is 3001 characters long, and ReadString cuts it at 2047.
    EXPECT_EQ(ini.ReadString("OpenFolderDialog", "LastPath", "").size(), 2047u);
    // The size counts a terminator as in the Windows call, so 4 leaves room for three letters,
    // which take six bytes in UTF-8. A size of 0 has room for nothing.
    EXPECT_EQ(GetPrivateProfileString("R", "P", "", 4, file_), "Пап");  // characters, not bytes
    EXPECT_EQ(GetPrivateProfileString("R", "P", "", 0, file_), "");
}

TEST_F(IniTest, WriteChangesOnlyItsOwnLine) {
    put("; comment\r\n[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
    TIniFile ini(file_);
    ini.WriteInteger("a", "Y", 20);     // replaced in place
    ini.WriteString("A", "w", "Путь");  // appended to its section
    ini.WriteBool("C", "flag", true);   // a new section at the end
    // The replaced line takes the caller's spelling of the key, Y for y, while the section keeps
    // its own. The new key goes before the blank line that closes [A], so it stays with its
    // section, and added lines take the \r\n of the file.
    EXPECT_EQ(text(),
              "; comment\r\n[A]\r\nx=1\r\nY=20\r\nw=Путь\r\n\r\n[B]\r\nz=3\r\n[C]\r\nflag=1\r\n");
    EXPECT_EQ(ini.ReadString("A", "W", ""), "Путь");
}

TEST_F(IniTest, WhatIsWrittenIsReadBack) {
    struct Case {
        std::string section, key, value;
    };
    // Reading trims blanks and strips a pair of quotes, so a value that has either at its ends
    // must be written in a form that survives this. Section and key names are trimmed instead, as
    // the lookup of Padded below shows.
    const Case cases[] = {
        {"S", "LastPath", "/home/op/scans "},  // a folder whose name ends in a blank
        {"S", "Lead", "  two blanks"},
        {"S", "Quoted", "\"in quotes\""},
        {"S", "Single", "'x'"},
        {"S", "Lone", "\""},
        {" Padded ", " Key ", "v"},
    };
    TIniFile ini(file_);
    for (const Case& c : cases) {
        ini.WriteString(c.section, c.key, c.value);
        EXPECT_EQ(ini.ReadString(c.section, c.key, "none"), c.value) << c.key;
    }
    ini.WriteString(" Padded ", " Key ", "w");  // the same entry, not a second one
    EXPECT_EQ(ini.ReadString("Padded", "Key", "none"), "w");
    EXPECT_EQ(text().find("Key=v"), std::string::npos) << text();
}

TEST_F(IniTest, OtherLinesKeepTheirOwnLineEnds) {
    struct Case {
        std::string before, section, key, after;
    };
    // A changed or added line must not normalise its neighbours. In the first case x=1 keeps its
    // bare \n; in the second the stray \r before \r\n stays and the new line ends in \r\n; in the
    // third the unfinished last line gets a \n before the section is added.
    const Case cases[] = {
        {"[A]\r\nx=1\ny=2\r\n", "A", "y", "[A]\r\nx=1\ny=v\r\n"},
        {"[A]\nx=1\r\r\n", "A", "z", "[A]\nx=1\r\r\nz=v\r\n"},
        {"0\r\r", "S", "k", "0\r\r\n[S]\nk=v\n"},
    };
    for (const Case& c : cases) {
        put(c.before);
        ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, "v", file_));
        EXPECT_EQ(text(), c.after) << c.before;
        // Writing the same value again must leave the bytes alone; a stray \r taken for part of
        // the line or its end could otherwise pile up with each save.
        ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, "v", file_));
        EXPECT_EQ(text(), c.after) << "written again: " << c.before;
    }
}

TEST_F(IniTest, AKeyThatWouldReadAsASectionIsRefused) {
    put("[S]\nk=1\n");
    // Key and value would join to [T=], which reads back as a section header. The second key
    // starts with a blank, which trimming would remove, so the check has to look at the trimmed
    // name.
    EXPECT_FALSE(WritePrivateProfileString("S", "[T", "]", file_));
    EXPECT_FALSE(WritePrivateProfileString("S", " [T", "x", file_));
    EXPECT_EQ(text(), "[S]\nk=1\n");
}

TEST_F(IniTest, ByteOrderMarkIsNoPartOfTheFirstSection) {
    put("\xEF\xBB\xBF[S]\nk=v\n");
    TIniFile ini(file_);
    EXPECT_EQ(ini.ReadString("S", "k", ""), "v");
    ini.WriteString("S", "k", "w");
    // The mark is skipped for the lookup but kept in the file; if it counted as part of the
    // header, the write would add a second [S].
    EXPECT_EQ(text(), "\xEF\xBB\xBF[S]\nk=w\n");
}

TEST_F(IniTest, WriteCreatesTheFile) {
    TIniFile ini(file_);
    ini.WriteInteger("Scanner", "Percent", -5);
    EXPECT_EQ(text(), "[Scanner]\nPercent=-5\n");
    put("[S]\nk=v");  // no line end at the end
    ini.WriteString("S", "k2", "v2");
    // The old last line gets a line end so that the two keys do not run together, and the new last
    // line is left without one, as the file had it.
    EXPECT_EQ(text(), "[S]\nk=v\nk2=v2");
}

TEST_F(IniTest, FailedWritesRaiseAndKeepTheFile) {
    TIniFile missingFolder((dir_ / "no" / "x.ini").string());
    try {
        missingFolder.WriteInteger("S", "K", 1);
        FAIL();
    } catch (const EIniFileException& e) {
        EXPECT_EQ(std::string(e.what()), "Не удалось сохранить настройки в файл «" +
                                             missingFolder.FileName() +
                                             "»: папка для файла не найдена.");
    }
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "1", dir_.string()));  // a folder

    put("[S]\nK=1\n");
    // Line breaks would smuggle in lines of their own.
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "x\n[Other]\nk=2", file_));
    EXPECT_FALSE(WritePrivateProfileString("S]\n[T", "K", "x", file_));
    EXPECT_FALSE(WritePrivateProfileString("S", "a=b", "x", file_));
    EXPECT_EQ(text(), "[S]\nK=1\n");
    // One entry means that the refused writes left no temporary file behind and that the missing
    // folder was not created.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(IniTest, AFifoIsPassedOverWithoutBlocking) {
    ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer. The calls run on a thread of their
    // own, so that such a wait fails the test after ten seconds rather than hanging the whole run.
    auto done = std::async(std::launch::async, [this] {
        TIniFile ini(file_);
        const int value = ini.ReadInteger("JPEGCompress", "Quality", 85);
        bool written = true;
        try {
            ini.WriteInteger("JPEGCompress", "Quality", 90);
        } catch (const EIniFileException&) {
            written = false;
        }
        return std::pair(value, written);
    });
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        ADD_FAILURE() << "reading a FIFO blocked";
        // A writer that comes and goes lets the blocked open return.
        while (done.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout) {
            if (const int fd = ::open(file_.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
        }
        return;
    }
    EXPECT_EQ(done.get(), std::pair(85, false));
    EXPECT_TRUE(fs::is_fifo(file_));  // not replaced by a file of ours either
}

// A file past the limit is no settings file of ours: read as absent, and never replaced by a
// write, which fails with its reason. One at the limit is read as ever.
TEST_F(IniTest, AFileLargerThanOneMegabyteIsPassedOverAndNeverReplaced) {
    struct Case {
        std::uintmax_t size;
        bool usable;
    };
    for (const Case& c : {Case{MaxProfileFileBytes, true}, Case{MaxProfileFileBytes + 1, false},
                          Case{std::uintmax_t(669) << 20, false}}) {
        SCOPED_TRACE(c.size);
        // The closing semicolon starts a comment, so the zero bytes added by resize_file belong to
        // that comment line and not to a setting.
        const std::string head = "[JPEGCompress]\nQuality=40\n;";
        put(head);
        fs::resize_file(file_, c.size);  // the rest a comment of zero bytes, sparse on disk
        TIniFile ini(file_);
        // A size is reported just for a file past the limit, and it is the real size; a usable
        // file gives no value, hence the 0.
        EXPECT_EQ(OversizedProfileFile(file_).value_or(0), c.usable ? 0 : c.size);
        EXPECT_EQ(ini.ReadInteger("JPEGCompress", "Quality", 85), c.usable ? 40 : 85);
        if (c.usable) continue;
        try {
            ini.WriteInteger("JPEGCompress", "Quality", 90);
            ADD_FAILURE() << "the file was written";
        } catch (const EIniFileException& error) {
            EXPECT_NE(std::string(error.what()).find("файл слишком велик"), std::string::npos)
                << error.what();
        }
        EXPECT_EQ(fs::file_size(file_), c.size);
        // Size and first bytes together show that the file was not replaced, without reading
        // hundreds of megabytes back.
        std::string start(head.size(), '\0');
        std::ifstream(file_, std::ios::binary).read(start.data(), std::streamsize(start.size()));
        EXPECT_EQ(start, head);
    }
}

}  // namespace
