// The temporary file of a save: unnamed where the file system allows, named and locked where it
// does not (VELORIN_NAMED_TEMP_FILES stands in for such a file system); a new file never
// replaces one made meanwhile; what a killed writer leaves is gone by the next save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/streams/atomic_file.h"
#include "platform/streams/temp_file.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

class TempFileTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        named_ = GetParam();
        if (named_) ::setenv("VELORIN_NAMED_TEMP_FILES", "1", 1);
        dir_ = FreshScratchFolder();
        if (!named_) {
            const int probe = ::open(dir_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
            if (probe < 0) GTEST_SKIP() << "this file system makes no unnamed files";
            ::close(probe);
        }
    }
    void TearDown() override { ::unsetenv("VELORIN_NAMED_TEMP_FILES"); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.insert(entry.path().filename().string());
        return names;
    }
    // The entries that are temporary files of target.
    std::set<std::string> tempFilesOf(const std::string& target) const {
        std::set<std::string> found;
        for (const std::string& name : entries())
            if (IsTempFileName(name) && name.rfind(target + ".~", 0) == 0) found.insert(name);
        return found;
    }
    static std::string slurp(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void save(const std::string& name, const std::string& text) {
        TAtomicFileWriter writer(path(name));
        writer.Stream().WriteBuffer(text.data(), int64_t(text.size()));
        writer.Commit();
    }

    bool named_ = false;
    fs::path dir_;
};

TEST_P(TempFileTest, TheFileBeingWrittenHasANameOnlyWhereItMust) {
    {
        TAtomicFileWriter writer(path("doc.pdf"));
        writer.Stream().WriteBuffer("half", 4);
        EXPECT_EQ(tempFilesOf("doc.pdf").size(), named_ ? 1u : 0u);
        EXPECT_EQ(entries().size(), named_ ? 1u : 0u);
    }  // abandoned
    EXPECT_TRUE(entries().empty());
    save("doc.pdf", "whole");
    EXPECT_EQ(entries(), (std::set<std::string>{"doc.pdf"}));
    save("doc.pdf", "again");
    EXPECT_EQ(slurp(path("doc.pdf")), "again");
    EXPECT_EQ(entries(), (std::set<std::string>{"doc.pdf"}));
}

// A file made at the name after the writer was opened, a link to nothing included, is not
// replaced: the content can take another name.
TEST_P(TempFileTest, ANewFileNeverReplacesOneMadeMeanwhile) {
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link to nothing" : "a file");
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        TAtomicFileWriter writer(path("doc_1.jpg"), {.keepExisting = true});
        writer.Stream().WriteBuffer("page", 4);
        if (link) {
            fs::create_symlink(path("nowhere"), path("doc_1.jpg"));
        } else {
            std::ofstream(path("doc_1.jpg")) << "theirs";
        }
        try {
            writer.Commit();
            ADD_FAILURE() << "the file made meanwhile was replaced";
        } catch (const EFCreateError& error) {
            EXPECT_EQ(error.SystemError(), EEXIST);
        }
        if (link) {
            EXPECT_TRUE(fs::is_symlink(path("doc_1.jpg")));
        } else {
            EXPECT_EQ(slurp(path("doc_1.jpg")), "theirs");
        }
        EXPECT_FALSE(writer.CommitAsNew(path("doc_1.jpg")));
        EXPECT_TRUE(writer.CommitAsNew(path("doc_2.jpg")));
        EXPECT_EQ(slurp(path("doc_2.jpg")), "page");
        EXPECT_EQ(entries(), (std::set<std::string>{"doc_1.jpg", "doc_2.jpg"}));
    }
}

// A writer killed in the middle leaves nothing where its file had no name; where it had one, the
// file stays while the writer lives (a save beside it leaves it alone) and goes with the next
// save after it died. Names that only look alike stay.
TEST_P(TempFileTest, AKilledWriterLeavesNothingOrWhatTheNextSaveRemoves) {
    const std::set<std::string> lookAlikes = {"keep.~12345", "keep.txt.~ab_123", "keep.~abcdefg"};
    for (const std::string& name : lookAlikes) std::ofstream(path(name)) << "mine";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            TAtomicFileWriter writer(path("doc.pdf"));
            writer.Stream().WriteBuffer(std::string(1 << 20, 'x').data(), 1 << 20);
            if (::write(ready[1], "w", 1) != 1) ::_exit(2);
            for (;;) ::pause();
        } catch (...) {
            ::_exit(1);
        }
    }
    ::close(ready[1]);
    char note = 0;
    ASSERT_EQ(::read(ready[0], &note, 1), 1) << "the writer did not start";
    ::close(ready[0]);
    const std::size_t left = named_ ? 1 : 0;
    EXPECT_EQ(tempFilesOf("doc.pdf").size(), left);
    save("other.txt", "beside it");
    EXPECT_EQ(tempFilesOf("doc.pdf").size(), left) << "the file of a live writer was removed";

    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(tempFilesOf("doc.pdf").size(), left);

    save("other.txt", "after it");
    std::set<std::string> expected = lookAlikes;
    expected.insert("other.txt");
    EXPECT_EQ(entries(), expected);
}

INSTANTIATE_TEST_SUITE_P(Both, TempFileTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Named" : "Unnamed"; });

TEST(TempFileName, IsTheSuffixOfSixLettersOrDigits) {
    for (const char* name : {"doc.pdf.~AbC019", "a.~zzzzzz", "velorin.ini.~000000"})
        EXPECT_TRUE(IsTempFileName(name)) << name;
    for (const char* name : {".~AbC019", "doc.pdf.~AbC01", "doc.pdf.~AbC0199", "doc.pdf~AbC019",
                             "doc.pdf.~AbC-19", "doc.pdf"})
        EXPECT_FALSE(IsTempFileName(name)) << name;
}

}  // namespace
