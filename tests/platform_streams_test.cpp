/*
 * Checks the file and memory streams, the path and file helpers, the name matching and the writer
 * that replaces a file on commit. File tests work in a scratch folder and read results back with
 * plain standard streams, so the code under test does not vouch for itself. Much of it concerns
 * failure: the error type, the Russian message with file name and reason, the system error code,
 * and the old content that must survive. The writer tests follow a target through an abandoned
 * write, a commit through a link and the replacement of a large file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "platform/streams/atomic_file.h"
#include "platform/streams/files.h"
#include "platform/streams/name_match.h"
#include "platform/streams/streams.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

class StreamsTest : public ::testing::Test {
protected:
    // Later tests count the entries of this folder to find leftover temporary files, so it must
    // start empty.
    void SetUp() override { dir_ = FreshScratchFolder(); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    static std::string slurp(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
};

TEST_F(StreamsTest, CreateTruncatesAndReadsBack) {
    const std::string file = path("a.bin");
    {
        TFileStream out(file, fmCreate);
        out.WriteBuffer("0123456789", 10);
    }
    {
        TFileStream out(file, fmCreate | fmShareExclusive);
        out.WriteBuffer("abc", 3);
    }
    // Ten bytes were there before, so creating must cut the old content and not just write over
    // its start.
    EXPECT_EQ(slurp(file), "abc");

    TFileStream in(file, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(in.Size(), 3);
    char buffer[8] = {};
    EXPECT_EQ(in.Read(buffer, 8), 3);  // a short read at the end is no error
    EXPECT_EQ(std::string(buffer), "abc");
    in.SetPosition(1);
    // From position 1 two bytes remain. ReadBuffer wants the full count and raises, where Read
    // would return 2.
    EXPECT_THROW(in.ReadBuffer(buffer, 5), EReadError);
}

// The operator reads these: in Russian, naming the file and the system's reason.
TEST_F(StreamsTest, FileErrorsNameTheFileAndTheReasonInRussian) {
    const std::string missing = path("none/x.bin");
    const std::string locked = path("held.bin");
    // Stays open until the test ends, because the case that creates a held file needs the lock
    // while the loop runs.
    TFileStream holder(locked, fmCreate | fmShareExclusive);
    const std::string folder = path("folder");
    fs::create_directory(folder);
    struct Case {
        const char* what;
        std::function<void()> fail;
        std::string message;
        int error;
    };
    // The actions run later, in the loop, and refer to the locals above, which outlive it. Each
    // case checks the whole message and the errno behind it; the writer refuses a folder on
    // construction, before anything is written or committed.
    const Case cases[] = {
        {"create in a missing folder", [&] { TFileStream s(missing, fmCreate); },
         "Не удалось создать файл «" + missing + "»: папка для файла не найдена.", ENOENT},
        {"open a missing file", [&] { TFileStream s(missing, fmOpenRead); },
         "Не удалось открыть файл «" + missing + "»: папка для файла не найдена.", ENOENT},
        {"write to a full disk",
         [&] {
             TFileStream full("/dev/full", fmOpenWrite);
             full.WriteBuffer("page", 4);
         },
         "Не удалось записать файл «/dev/full»: нет места на диске.", ENOSPC},
        {"create a file another holds", [&] { TFileStream s(locked, fmCreate | fmShareExclusive); },
         "Не удалось создать файл «" + locked + "»: файл занят другой программой.", EWOULDBLOCK},
        {"replace a folder", [&] { TAtomicFileWriter w(folder); },
         "Не удалось создать файл «" + folder + "»: под этим именем уже есть папка.", EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.fail();
            ADD_FAILURE() << "no error";
        } catch (const EStreamError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.SystemError(), c.error);
        }
    }
    // A name from a settings file or the environment is shown with its line breaks escaped.
    try {
        TFileStream s(path("two\nlines"), fmOpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        // The message holds a backslash and the letter n in place of the break, so a name cannot
        // spread the message over two lines.
        EXPECT_NE(std::string(e.what()).find("two\\nlines»"), std::string::npos) << e.what();
    }
}

TEST_F(StreamsTest, ExclusiveCreateRefusesASecondOpenerAndKeepsItsContent) {
    const std::string file = path("locked.bin");
    TFileStream first(file, fmCreate | fmShareExclusive);
    first.WriteBuffer("keep", 4);
    // Opening with truncation first and locking second would pass the throw but empty the file of
    // the first holder. The check of the content below catches that order.
    EXPECT_THROW(TFileStream(file, fmCreate | fmShareExclusive), EFCreateError);
    EXPECT_THROW(TFileStream(file, fmOpenRead | fmShareDenyWrite), EFOpenError);
    // The plain stream in slurp asks for no lock and can read the held file. The first stream is
    // still open here, so its bytes must already have reached the system.
    EXPECT_EQ(slurp(file), "keep");
}

TEST(MemoryStreamTest, WritesSeeksAndGrows) {
    TMemoryStream m;
    m.WriteBuffer("hello", 5);
    // Two back from the end of five bytes is 3, so LOX overwrites the last two letters and adds
    // one, which makes six bytes.
    EXPECT_EQ(m.Seek(-2, TSeekOrigin::soEnd), 3);
    m.WriteBuffer("LOX", 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.Memory()), 6), "helLOX");
    // A seek to before the start returns -1 and leaves the position at 6.
    EXPECT_EQ(m.Seek(-1, TSeekOrigin::soBeginning), -1);
    EXPECT_EQ(m.Position(), 6);
    // The position may lie past the end. The write at 8 then fills bytes 6 and 7 with zeros and
    // makes the size 9.
    m.SetPosition(8);
    m.WriteBuffer("!", 1);
    ASSERT_EQ(m.Size(), 9);
    EXPECT_EQ(m.Memory()[6], 0);
    m.SetPosition(0);
    char buf[16];
    EXPECT_EQ(m.Read(buf, 16), 9);
    EXPECT_EQ(m.Read(buf, 16), 0);
    m.SetSize(2);
    // The position was 9 after the read, and shrinking the stream pulls it back to the new end.
    EXPECT_EQ(m.Position(), 2);
    m.Clear();
    EXPECT_EQ(m.Size(), 0);
}

TEST_F(StreamsTest, MemoryStreamSavesToFile) {
    TMemoryStream m;
    m.WriteBuffer("data", 4);
    m.SaveToFile(path("m.bin"));
    EXPECT_EQ(slurp(path("m.bin")), "data");
}

TEST(PathTest, NameParts) {
    struct Case {
        std::string path, folder, name, withJpg;
    };
    // An extension starts at the last dot of the file name, so the dot in the folder b.c does not
    // count and file.tar.gz loses only .gz. A path that ends in a slash has an empty name.
    const Case cases[] = {
        {"/a/b.c/file.txt", "/a/b.c/", "file.txt", "/a/b.c/file.jpg"},
        {"/a/b.c/file", "/a/b.c/", "file", "/a/b.c/file.jpg"},
        {"file.tar.gz", "", "file.tar.gz", "file.tar.jpg"},
        {"/dir/", "/dir/", "", "/dir/.jpg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ChangeFileExt(c.path, ".jpg"), c.withJpg) << c.path;
    }
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
}

TEST(NameMatchTest, WildcardsIgnoreCase) {
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    };
    // As on Windows, *.* also matches a name without a dot. A question mark stands for one
    // character and not one byte, and case is ignored for Cyrillic and accented Latin letters too.
    // The last case needs backtracking: the first ab is followed by cabd, so the star has to give
    // it up and take abc.
    const Case cases[] = {
        {"Page1.JPG", "*.jpg", true},
        {"page1.jpeg", "*.jpg", false},
        {"README", "*.*", true},
        {"a.b", "?.?", true},
        {"ab.b", "?.?", false},
        {"Скан.PDF", "скан.pdf", true},
        {"ЁЛКА.txt", "ёлка*", true},
        {"Äpfel", "äPFEL", true},
        {"ŸĀŁ", "ÿāł", true},
        {"Скан1", "Скан?", true},
        {"x", "", false},
        {"", "*", true},
        {"aaa", "a*a*a*a", false},
        {"abcabd", "*ab?", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

TEST_F(StreamsTest, FileQueriesAndFindEntries) {
    EXPECT_TRUE(CreateDir(path("Sub")));
    // An existing folder counts as a failure to create it.
    EXPECT_FALSE(CreateDir(path("Sub")));
    std::ofstream(path("one.JPG")).put('x');
    std::ofstream(path("two.jpg")).put('x');
    std::ofstream(path(".hidden.jpg")).put('x');
    std::ofstream(path("three.png")).put('x');
    // The link points to a folder, so it must be listed as a directory even though its name looks
    // like a picture.
    fs::create_symlink(dir_ / "Sub", dir_ / "link.jpg");

    EXPECT_TRUE(FileExists(path("one.JPG")));
    EXPECT_FALSE(FileExists(path("Sub")));
    EXPECT_TRUE(DirectoryExists(path("Sub")));
    EXPECT_TRUE(EntryExists(path("Sub")));
    EXPECT_FALSE(EntryExists(path("nothing")));

    std::set<std::string> files, dirs;
    for (const auto& e : FindEntries(dir_.string(), "*.jpg")) {
        (e.isDirectory ? dirs : files).insert(e.name);
    }
    // The mask ignores case and so finds one.JPG; the dot file is left out although its name would
    // fit the mask.
    EXPECT_EQ(files, (std::set<std::string>{"one.JPG", "two.jpg"}));
    EXPECT_EQ(dirs, (std::set<std::string>{"link.jpg"}));
    EXPECT_TRUE(FindEntries(path("missing"), "*").empty());

    EXPECT_TRUE(DeleteFile(path("two.jpg")));
    EXPECT_FALSE(DeleteFile(path("two.jpg")));
}

TEST_F(StreamsTest, AtomicWriterReplacesOnlyOnCommit) {
    const std::string file = path("target.txt");
    std::ofstream(file) << "old";
    // An unusual mode, so that the check at the end can tell whether the replacement took over the
    // permissions of the old file.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    {
        TAtomicFileWriter writer(file);
        writer.Stream().WriteBuffer("half", 4);
    }  // abandoned: the old content stays and no temporary file is left
    EXPECT_EQ(slurp(file), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    fs::create_symlink(file, dir_ / "link.txt");
    {
        // Writing through the link must replace the file it points to. A rename onto the link's
        // own name would turn the link into a file and leave the target old.
        TAtomicFileWriter writer(path("link.txt"));
        writer.Stream().WriteBuffer("new", 3);
        writer.Commit();
    }
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
    EXPECT_EQ(slurp(file), "new");
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_THROW(TAtomicFileWriter(path("none/x")), EFCreateError);
}

// A large file replaced goes after the save, on a thread of its own; what the name and any
// other name of the old file then hold is as for a small one.
TEST_F(StreamsTest, AtomicWriterReplacesALargeFile) {
    for (const bool otherName : {false, true}) {
        const std::string file = path("large.pdf");
        // The second round uses the same names, so both are removed first; creating the hard link
        // would fail if its name were taken.
        fs::remove(file);
        fs::remove(path("old.pdf"));
        { std::ofstream(file) << "old"; }
        // Grows the file to 9 MiB without writing data, enough for it to count as large here.
        fs::resize_file(file, 9 << 20);
        if (otherName) fs::create_hard_link(file, path("old.pdf"));
        TAtomicFileWriter writer(file);
        writer.Stream().WriteBuffer("new", 3);
        writer.Commit(/*durable=*/true);
        EXPECT_EQ(slurp(file), "new");
        // Checked while the writer is still alive: Commit itself must have put the new file in
        // place and left no extra name in the folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()),
                  otherName ? 2 : 1);
        if (otherName) {
            // The other name still leads to the old file, so the removal may drop the replaced
            // name but must not cut the data short.
            EXPECT_EQ(fs::file_size(path("old.pdf")), std::uintmax_t(9) << 20);
        }
    }
}

TEST(ExecutableTest, PathOfThisTest) {
    // Depends on the name of the test binary and has to change with it.
    EXPECT_EQ(ExtractFileName(ExecutableFilePath()), "platform_streams_test");
    // The folder comes with its trailing slash, so the name can be appended directly.
    EXPECT_EQ(ExecutableFolder() + "platform_streams_test", ExecutableFilePath());
}

}  // namespace
