/*
 * Saves small generated PDF documents to a stream, in direct steps and to a file, then checks the
 * bytes, the errors and what qpdf, pdfinfo and pdftoppm make of the result. Test bitmaps go
 * through fillDocument into a TPdfDocument; the saved bytes then go to checkLayout, which follows
 * the cross-reference table, and to the reader helpers, which run the outside tools on a file in
 * the scratch folder. Documents and bitmaps are local to each test or helper, but the scratch
 * folder outlives a run, so tests that depend on its contents clear them first. The size limit,
 * the signal handler and the umask belong to the whole process, so a test that changes one puts it
 * back.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/pdf_document.h"
#include "platform/gdi/bitmap.h"
#include "platform/jpeg/gdiplus.h"
#include "platform/streams/streams.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/small_mount.h"

namespace {

namespace fs = std::filesystem;

// Copies by explicit length, so zero bytes inside the JPEG data survive. The copy doesn't follow
// later writes, which lets the direct save test keep a picture of the stream before its end.
std::string bytesOf(TMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.Memory()), stream.Size());
}

// A file that can't be opened gives an empty string rather than an error, so a missing file shows
// up as a failed comparison in the caller.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path scratch() {
    return ScratchRoot();
}

// Runs a command and gives its standard output; the exit status through status.
std::string run(const std::string& command, int& status) {
    std::string out;
    // The command goes through the shell, which is why callers can redirect with 2>&1 and put
    // paths in single quotes. A tool that isn't installed still opens a pipe; it shows only in the
    // status.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        // Not 0, so callers that expect success fail here too.
        status = -1;
        return out;
    }
    // Appending by the count read keeps zero bytes, which the binary PPM from pdftoppm needs.
    char chunk[4096];
    while (std::size_t n = fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
    // Waits for the command to end and gives the wait status, not the bare exit code: exit code 3
    // arrives as 768. Only the comparison with 0 is meaningful to the callers.
    status = pclose(pipe);
    return out;
}

// A page bitmap in four solid quarters: red, green / blue, yellow (top row first).
struct Quarters {
    // One row for each quarter, with the channels in the order red, green, blue.
    uint8_t rgb[4][3];
};
constexpr Quarters kColours = {{{220, 30, 30}, {30, 200, 40}, {20, 40, 210}, {240, 230, 30}}};

// Lowers the blue channel by shift, so that pages of one document differ in their pixels. The
// smallest blue value in the table is 30; a larger shift would wrap round to a bright blue.
void fillQuarters(TBitmap& bitmap, int width, int height, int shift = 0) {
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            // The two comparisons make a quarter number from 0 to 3. In a 40 x 30 bitmap the pixel
            // x 25, y 20 gives 1 * 2 + 1 = 3, yellow. With an odd size the middle row or column
            // falls in the lower or right half.
            const uint8_t* c = kColours.rgb[(y >= height / 2) * 2 + (x >= width / 2)];
            // A 24-bit row stores blue first, the reverse of the colour table.
            row[3 * x] = uint8_t(c[2] - shift);
            row[3 * x + 1] = c[1];
            row[3 * x + 2] = c[0];
        }
    }
}

// The scanning window's sequence for one document of the given bitmaps.
void fillDocument(TPdfDocument& doc, std::vector<TBitmap>& pages, int quality) {
    doc.Info()->SetAuthor("Velorin.exe");
    doc.Info()->SetCreationDate(EncodeDateTime(2024, 3, 5, 9, 7, 2));
    doc.SetPageFormat(0);
    for (TBitmap& bitmap : pages) {
        doc.AddPage();
        // Has to be set before AddBitmapImage, which encodes under it. The lossless test passes 0
        // here.
        doc.JpegQuality = quality;
        TPdfPage* page = doc.Canvas()->GetPage();
        // The returned name is the only link between the stored image and the drawing command. The
        // image is stretched over the whole page whatever its own proportions.
        const std::string name = doc.AddBitmapImage(bitmap);
        doc.Canvas()->DrawXObject(0, 0, page->PageWidth(), page->PageHeight(), name);
    }
}

// Checks the cross-reference table against the bytes: every line is 20 bytes and every
// offset points at its object's definition. The number of entries.
int checkLayout(const std::string& file) {
    // Searches from the end, because the same text could occur by chance inside image data.
    const std::size_t tail = file.rfind("startxref\n");
    EXPECT_NE(tail, std::string::npos);
    // EXPECT doesn't stop the function, so the missing marker has to be handled before its
    // position is used.
    if (tail == std::string::npos) return 0;
    const std::size_t start = std::stoul(file.substr(tail + 10));
    EXPECT_EQ(file.compare(start, 7, "xref\n0 "), 0);
    const std::size_t countEnd = file.find('\n', start + 7);
    // The count includes the free entry for object 0, so a file with six objects gives 7.
    const int count = std::stoi(file.substr(start + 7, countEnd - start - 7));
    std::size_t line = countEnd + 1;
    EXPECT_EQ(file.substr(line, 20), "0000000000 65535 f \n");
    for (int n = 1; n < count; ++n) {
        // Entries have no separators of their own: 10 digits, a space, 5 digits, a space, a
        // letter, a space and a newline make the 20 bytes. One entry of another length would shift
        // all those after it.
        line += 20;
        const std::string entry = file.substr(line, 20);
        EXPECT_EQ(entry.substr(10), " 00000 n \n") << n;
        const std::size_t offset = std::stoul(entry.substr(0, 10));
        const std::string head = std::to_string(n) + " 0 obj\n";
        EXPECT_EQ(file.compare(offset, head.size(), head), 0) << "object " << n;
    }
    // After the loop line is at the last entry, so the trailer must start 20 bytes on. A surplus
    // or missing entry fails here.
    EXPECT_EQ(file.compare(line + 20, 8, "trailer\n"), 0);
    EXPECT_EQ(file.substr(file.size() - 6), "%%EOF\n");
    return count;
}

// The value of a "Key:   value" line of pdfinfo.
std::string field(std::string info, const std::string& key) {
    // The added newline lets the first line match like the others, and keeps a key from matching
    // in the middle of a line.
    info.insert(0, "\n");
    const std::size_t at = info.find("\n" + key + ":");
    if (at == std::string::npos) return {};
    // The 2 stands for the newline before the key and the colon after it. An empty value stops at
    // its own newline and gives an empty string, the same answer as a missing key.
    const std::size_t start = info.find_first_not_of(' ', at + key.size() + 2);
    return info.substr(start, info.find('\n', start) - start);
}

// qpdf finds nothing wrong and pdfinfo sees the pages, their size and the information.
void expectReadersAccept(const std::string& path, int pages) {
    int status = 0;
    // Errors are merged into the output so that a failed expectation prints them.
    const std::string check = run("qpdf --check '" + path + "' 2>&1", status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
    const std::string info = run("pdfinfo '" + path + "' 2>&1", status);
    EXPECT_EQ(status, 0) << info;
    EXPECT_EQ(field(info, "Pages"), std::to_string(pages)) << info;
    EXPECT_EQ(field(info, "Page size"), "595 x 842 pts (A4)") << info;
    EXPECT_EQ(field(info, "Producer"), "Plorvex PDF engine 1.18");
    // The author comes from the document's caller, so a test that doesn't use fillDocument has to
    // set the same one before calling this.
    EXPECT_EQ(field(info, "Author"), "Velorin.exe");
}

// The same for bytes saved into memory.
void expectReadersAcceptBytes(const std::string& bytes, const std::string& name, int pages) {
    const std::string path = (scratch() / name).string();
    {
        // The inner block closes the file before the readers open it; otherwise its last bytes
        // could still be in the buffer.
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    expectReadersAccept(path, pages);
}

// Keeps the GDI+ layer up for the whole test body. Bitmaps and documents are locals of that body,
// so they are gone before TearDown shuts the layer down.
class PdfSave : public ::testing::Test {
protected:
    void SetUp() override { GdiplusStartupLayer(); }
    void TearDown() override { GdiplusShutdownLayer(); }
};

TEST_F(PdfSave, OnePageDocumentHasTheExactLayout) {
    std::vector<TBitmap> pages(1);
    fillQuarters(pages[0], 40, 30);
    TPdfDocument doc;
    fillDocument(doc, pages, 85);
    TMemoryStream out;
    // The time passed here becomes ModDate, 090800 below, while CreationDate keeps the 090702 set
    // by fillDocument.
    doc.SaveToStream(out, EncodeDateTime(2024, 3, 5, 9, 8, 0));
    const std::string file = bytesOf(out);

    // The JPEG bytes are the encoder's; everything around them is fixed.
    const std::string imageHead =
        "/Type/XObject/Subtype/Image/ColorSpace/DeviceRGB/Width 40/Height 30/BitsPerComponent 8"
        "/Name/VexImg0/Filter/DCTDecode>>\nstream\n";
    const std::size_t at = file.find(imageHead);
    ASSERT_NE(at, std::string::npos);
    // Searching backwards from the image's dictionary finds the length in the same object and not
    // the 77 of the content stream before it.
    const std::size_t lengthAt = file.rfind("/Length ", at) + 8;
    const std::size_t jpegLength = std::stoul(file.substr(lengthAt));
    const std::string jpeg = file.substr(at + imageHead.size(), jpegLength);
    // FF D8 is the marker that starts a JPEG file, so the stream begins exactly where the
    // dictionary ends.
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");

    // The content stream's length counts its four lines with their newlines: 2 + 61 + 12 + 2 = 77.
    // The image data is followed by endstream with no newline between.
    const std::vector<std::string> objects = {
        "1 0 obj\n<</Type/Catalog/PageLayout/SinglePage/Pages 3 0 R>>\nendobj\n",
        "2 0 obj\n<</Producer(Plorvex PDF engine 1.18)/Author(Velorin.exe)"
        "/CreationDate(D:20240305090702)/ModDate(D:20240305090800)>>\nendobj\n",
        "3 0 obj\n<</Type/Pages/Kids[4 0 R]/Count 1>>\nendobj\n",
        "4 0 obj\n<</MediaBox[0 0 595 842]/Type/Page/Parent 3 0 R/Resources<</Font<<>>"
        "/XObject<</VexImg0 6 0 R>>/ProcSet[/PDF/Text/ImageC]>>/Contents 5 0 R>>\nendobj\n",
        "5 0 obj\n<</Length 77>>\nstream\n"
        "q\n595.000000 0.000000 0.000000 842.000000 0.000000 0.000000 cm\n/VexImg0 Do\nQ\n"
        "endstream\nendobj\n",
        "6 0 obj\n<</Length " + std::to_string(jpegLength) + imageHead + jpeg +
            "endstream\nendobj\n",
    };
    std::string expected = "%PDF-1.3\n";
    std::vector<std::size_t> offsets;
    for (const std::string& object : objects) {
        // Taken before the object is appended, so it is the position of the object's first byte.
        offsets.push_back(expected.size());
        expected += object;
    }
    // Fixed numbers check the arithmetic of the test itself: the header is 9 bytes and the catalog
    // object 67, so the second object starts at 76.
    EXPECT_EQ(offsets[0], 9u);
    EXPECT_EQ(offsets[1], 76u);
    // Has to be read before the table is appended, since startxref gives where the table begins.
    const std::size_t startXref = expected.size();
    expected += "xref\n0 7\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        expected += line;
    }
    expected += "trailer\n<</Size 7/Root 1 0 R/Info 2 0 R>>\nstartxref\n" +
                std::to_string(startXref) + "\n%%EOF\n";
    EXPECT_EQ(file, expected);
    expectReadersAcceptBytes(file, "one-page.pdf", 1);
}

TEST_F(PdfSave, EveryPageAddsPageContentsAndImage) {
    std::vector<TBitmap> pages(3);
    // A different shift for each page gives three different images; a repeated bitmap would be
    // stored once, as the shared image test shows.
    for (int i = 0; i < 3; ++i) fillQuarters(pages[i], 16, 16, i);
    TPdfDocument doc;
    fillDocument(doc, pages, 85);
    TMemoryStream out;
    doc.SaveToStream(out);
    const std::string file = bytesOf(out);
    // Each page brings a page object, a content stream and an image. The 4 are the free entry, the
    // catalog, the information and the page tree. Page objects therefore stand at 4, 7 and 10.
    EXPECT_EQ(checkLayout(file), 3 * 3 + 4);
    EXPECT_NE(file.find("<</Size 13/Root 1 0 R/Info 2 0 R>>"), std::string::npos);
    EXPECT_NE(file.find("/Kids[4 0 R 7 0 R 10 0 R]/Count 3"), std::string::npos);
    expectReadersAcceptBytes(file, "three-pages.pdf", 3);
}

// Object numbers are the same as in a plain save; only their order in the file differs, and the
// cross-reference table must still find them.
TEST_F(PdfSave, DirectSaveWritesFinishedObjectsEarlyAndOnce) {
    std::vector<TBitmap> pages(1);
    fillQuarters(pages[0], 8, 8);
    TPdfDocument doc;
    fillDocument(doc, pages, 85);
    TMemoryStream out;
    doc.SaveToStreamDirectBegin(out, EncodeDateTime(2024, 1, 1, 0, 0, 0));
    doc.SaveToStreamDirectPageFlush();
    const std::string early = bytesOf(out);  // header, the content stream and the image
    doc.SaveToStreamDirectEnd();
    const std::string file = bytesOf(out);
    EXPECT_EQ(checkLayout(file), 7);
    const std::size_t contents = file.find("5 0 obj\n");
    const std::size_t image = file.find("6 0 obj\n");
    // Offset 9 is directly behind the header, so the content stream is the first object written,
    // ahead of the catalog.
    EXPECT_EQ(contents, 9u);
    EXPECT_LT(image, file.find("1 0 obj\n"));
    // The search starts one byte past the first definition, so any hit would be a second copy
    // written at the end.
    EXPECT_EQ(file.find("5 0 obj\n", contents + 1), std::string::npos);
    EXPECT_EQ(file.find("6 0 obj\n", image + 1), std::string::npos);
    EXPECT_EQ(file.compare(0, 9, "%PDF-1.3\n"), 0);
    EXPECT_GE(early.size(), 9u);
    expectReadersAcceptBytes(file, "direct.pdf", 1);
}

// Turns the outcome into text so one comparison covers both cases. Only EPdfInvalidOperation is
// caught; another exception leaves the helper and fails the test.
std::string operationError(const std::function<void()>& f) {
    try {
        f();
    } catch (const EPdfInvalidOperation& e) {
        return e.what();
    }
    return "no error";
}

// Refuses every write once limit bytes have gone through, as a full disk does.
class FullStream : public TMemoryStream {
public:
    explicit FullStream(int64_t limit) : limit_(limit) {}
    int64_t Write(const void* buffer, int64_t count) override {
        // Decided before anything is written, so a refused write leaves no part behind. With a
        // limit of 600 and 590 bytes stored, a write of 20 throws and the size stays 590.
        if (Size() + count > limit_)
            throw EWriteError("Cannot write file \"x\". No space left on device");
        return TMemoryStream::Write(buffer, count);
    }

private:
    int64_t limit_;
};

TEST_F(PdfSave, GuardsTheSaveSequence) {
    TPdfDocument doc;
    TMemoryStream out;
    EXPECT_EQ(operationError([&] { doc.SaveToStream(out); }), "GetPage");
    // The refusal comes before the header is written.
    EXPECT_EQ(out.Size(), 0);
    EXPECT_EQ(operationError([&] { doc.SaveToStreamDirectEnd(); }), "SaveToStreamDirectEnd");
    EXPECT_EQ(operationError([&] { doc.SaveToStreamDirectPageFlush(); }),
              "SaveToStreamDirectPageFlush");
    // A direct save may begin without a page, unlike SaveToStream above; only the page flush needs
    // one.
    doc.SaveToStreamDirectBegin(out);
    EXPECT_EQ(operationError([&] { doc.SaveToStreamDirectPageFlush(); }),
              "SaveToStreamDirectPageFlush")
        << "no page yet";
    EXPECT_EQ(operationError([&] { doc.SaveToStreamDirectBegin(out); }),
              "SaveToStreamDirectBegin called twice");
    doc.SaveToStreamDirectEnd();
    // With no pages just the free entry and the three fixed objects remain. The refused calls in
    // between added nothing.
    EXPECT_EQ(checkLayout(bytesOf(out)), 4) << "the running save went on untouched";
    TMemoryStream again;
    EXPECT_EQ(operationError([&] { doc.SaveToStreamDirectBegin(again); }), "no error");
}

TEST_F(PdfSave, AFailedWriteEndsTheSaveAndLeavesNoSaveInProgress) {
    std::vector<TBitmap> pages(1);
    fillQuarters(pages[0], 64, 64);
    TPdfDocument doc;
    fillDocument(doc, pages, 85);
    // The limit is smaller than the finished file, so the save gets under way before it is
    // refused.
    FullStream full(600);
    try {
        doc.SaveToStream(full);
        ADD_FAILURE();
    } catch (const EWriteError& e) {
        EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos);
    }
    EXPECT_LE(full.Size(), 600);
    TMemoryStream next;
    // Begin refuses while a save is running, so its success shows that the failed save cleared
    // that state.
    EXPECT_EQ(operationError([&] { doc.SaveToStreamDirectBegin(next); }), "no error");
}

TEST_F(PdfSave, SaveToFileReportsFailureAndItsReason) {
    const fs::path dir = scratch();
    {
        TPdfDocument empty;
        const std::string path = (dir / "empty.pdf").string();
        fs::remove(path);  // the scratch folder outlives a run
        EXPECT_FALSE(empty.SaveToFile(path));
        EXPECT_EQ(empty.LastSaveError(), "GetPage");
        // No system call failed here, so there is an error text but no error number.
        EXPECT_EQ(empty.LastSaveErrno(), 0);
        EXPECT_FALSE(fs::exists(path));  // no empty file under the name
    }
    std::vector<TBitmap> pages(1);
    fillQuarters(pages[0], 8, 8);
    TPdfDocument doc;
    fillDocument(doc, pages, 85);
    const std::string missing = (dir / "no such folder" / "x.pdf").string();
    EXPECT_FALSE(doc.SaveToFile(missing));
    EXPECT_EQ(doc.LastSaveErrno(), ENOENT);
    EXPECT_NE(doc.LastSaveError().find("Не удалось создать файл"), std::string::npos);

    const std::string locked = (dir / "locked.pdf").string();
    {
        // The holder keeps the file open for itself alone, and the save must fail while it lives.
        // The block ends that hold.
        TFileStream holder(locked, fmCreate | fmShareExclusive);
        EXPECT_FALSE(doc.SaveToFile(locked));
        EXPECT_NE(doc.LastSaveError().find(locked), std::string::npos);
    }
    const std::string good = (dir / "good.pdf").string();
    // The same document failed twice above and still saves whole: a failure to open the target
    // uses up none of its objects. Success also clears the earlier error text.
    EXPECT_TRUE(doc.SaveToFile(good));
    EXPECT_EQ(doc.LastSaveError(), "");
    EXPECT_EQ(checkLayout(readFile(good)), 7);
    expectReadersAccept(good, 1);

    // The objects have gone into the first file; a second would be an empty shell.
    const std::string before = readFile(good);
    EXPECT_FALSE(doc.SaveToFile(good));
    EXPECT_EQ(doc.LastSaveError(), "SaveToFile: the document was saved already");
    EXPECT_EQ(readFile(good), before);
    TMemoryStream again;
    EXPECT_EQ(operationError([&] { doc.SaveToStream(again); }),
              "SaveToStream: the document was saved already");
}

// A page of noise at the highest quality: a file far larger than the page it stands for.
void fillNoise(TBitmap& bitmap, int size) {
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(size, size);
    // A fixed seed makes the same noise in every run. The state wraps at 32 bits and its top byte
    // is used, as the low bits of such a generator repeat quickly; the first byte comes out as
    // 211.
    uint32_t state = 12345;
    for (int y = 0; y < size; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < 3 * size; ++x)
            row[x] = uint8_t((state = state * 1103515245 + 12345) >> 24);
    }
}

// A set makes the comparison independent of the order in which the folder is read. Subfolders
// count too.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A save that runs out of room part way fails with the reason, leaves the earlier file of
// that name as it was and no other file: on a small file system of its own where the test
// may mount one, and with a size limit on the process that makes the writes fail alike.
TEST_F(PdfSave, AFailedSaveKeepsTheEarlierFileAndLeavesNothingElse) {
    struct Case {
        const char* name;
        bool smallMount;
        int error;
    };
    const Case cases[] = {{"nearly full disk", true, ENOSPC}, {"file size limit", false, EFBIG}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own folder, so the final check of names sees only what that case left.
        const fs::path dir = scratch() / (c.smallMount ? "full-disk" : "size-limit");
        fs::create_directories(dir);
        // Stays empty for the size limit case. Otherwise it lives to the end of the loop body,
        // past the last look into the folder.
        std::unique_ptr<TSmallMount> mount;
        if (c.smallMount) {
            mount = std::make_unique<TSmallMount>(dir.string(), 64);
            if (!mount->Mounted()) {
                std::printf("skipped: no small file system can be mounted (%s)\n",
                            mount->WhyNot().c_str());
                continue;
            }
        }
        // Comes after the mount, so it clears the folder as the save will see it. Leftovers of an
        // earlier run would fail the check of names.
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry);
        const std::string path = (dir / "doc.pdf").string();
        // The temporary stream closes at the end of the statement, so the earlier document is
        // complete before the save starts and before the limit applies.
        std::ofstream(path, std::ios::binary) << "earlier document";

        std::vector<TBitmap> pages(1);
        fillNoise(pages[0], 300);
        TPdfDocument doc;
        fillDocument(doc, pages, 100);
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        // Only the soft limit is lowered, so the process can raise it again without privileges.
        small.rlim_cur = 1000;
        // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
        // the write fail with EFBIG instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (!c.smallMount) {
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        // The result is kept so that the limit and the handler are restored before any expectation
        // runs; a failure message written to a file would meet the same limit.
        const bool saved = doc.SaveToFile(path);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_FALSE(saved);
        EXPECT_EQ(doc.LastSaveErrno(), c.error);
        EXPECT_NE(doc.LastSaveError().find("Не удалось записать файл «" + path + "»"), std::string::npos)
            << doc.LastSaveError();
        EXPECT_EQ(readFile(path), "earlier document");
        EXPECT_EQ(namesIn(dir), std::set<std::string>{"doc.pdf"});
    }
}

// A link at the chosen name is replaced by the new file: the file it names is not written,
// and a dangling link makes no file where it points.
TEST_F(PdfSave, ALinkAtTheNameIsReplacedNeverFollowed) {
    const fs::path dir = scratch() / "links";
    // Removes the links themselves and not what they point to. Creating a link fails if its name
    // is already taken.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path victim = dir / "victim.txt";
    std::ofstream(victim) << "keep me";
    fs::create_symlink(victim, dir / "planted.pdf");
    fs::create_symlink(dir / "nowhere.txt", dir / "dangling.pdf");
    // A plain create asks for 0666; without the bits in 027 that leaves 0640, the owner's read and
    // write and the group's read checked below.
    const mode_t mask = ::umask(027);
    for (const char* name : {"planted.pdf", "dangling.pdf"}) {
        SCOPED_TRACE(name);
        std::vector<TBitmap> pages(1);
        fillQuarters(pages[0], 8, 8);
        TPdfDocument doc;
        fillDocument(doc, pages, 85);
        ASSERT_TRUE(doc.SaveToFile((dir / name).string())) << doc.LastSaveError();
        // Checked on the name itself, because reading the file and asking for its status below
        // would both follow a link.
        EXPECT_FALSE(fs::is_symlink(dir / name));
        EXPECT_EQ(readFile((dir / name).string()).compare(0, 9, "%PDF-1.3\n"), 0);
        // The new file has the mode a plain create under the operator's umask gives.
        EXPECT_EQ(fs::status(dir / name).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    ::umask(mask);
    EXPECT_EQ(readFile(victim.string()), "keep me");
    EXPECT_FALSE(fs::exists(dir / "nowhere.txt"));
}

// What a real reader says about our files.
class PdfReaders : public PdfSave {
protected:
    std::string save(const std::string& name, int pages, int quality) {
        std::vector<TBitmap> bitmaps(pages);
        // Page 1 gets shift 0, so its colours are exactly those the rendering check compares with.
        for (int i = 0; i < pages; ++i) fillQuarters(bitmaps[i], 120, 170, i * 3);
        TPdfDocument doc;
        fillDocument(doc, bitmaps, quality);
        const std::string path = (scratch() / name).string();
        // Not an ASSERT, which can't be used in a function that returns a value. The path is
        // returned even after a failed save.
        EXPECT_TRUE(doc.SaveToFile(path)) << doc.LastSaveError();
        return path;
    }

    // Page 1 at 12 dpi (99 x 140 pixels) as a binary PPM; checks the quarters and corners.
    void expectFirstPageShowsTheBitmap(const std::string& path) {
        int status = 0;
        // Error output is dropped here rather than merged, since any extra text would corrupt the
        // image bytes.
        const std::string ppm = run("pdftoppm -r 12 -f 1 -l 1 '" + path + "' 2>/dev/null", status);
        ASSERT_EQ(status, 0);
        std::istringstream header(ppm);
        std::string magic;
        int width = 0, height = 0, maxValue = 0;
        header >> magic >> width >> height >> maxValue;
        ASSERT_EQ(magic, "P6");
        // One whitespace byte separates the largest value from the pixels. Extraction stops in
        // front of it, hence the 1.
        const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
        ASSERT_EQ(ppm.size(), start + std::size_t(width) * height * 3);
        auto pixel = [&](double fx, double fy) {
            // Fractions of the page become pixel positions inside the image. At 99 x 140, the
            // point 0.75, 0.25 is x 73, y 34, which lies (34 * 99 + 73) * 3 = 10317 bytes into the
            // pixels.
            const int x = int(fx * (width - 1)), y = int(fy * (height - 1));
            return reinterpret_cast<const uint8_t*>(ppm.data()) + start + (y * width + x) * 3;
        };
        // The middles of the quarters show that the picture is the right way up; the points near
        // the corners show that it reaches the page's edges.
        const struct {
            double x, y;
            int quarter;
        } samples[] = {{0.25, 0.25, 0}, {0.75, 0.25, 1}, {0.25, 0.75, 2}, {0.75, 0.75, 3},
                       {0.01, 0.01, 0}, {0.99, 0.01, 1}, {0.01, 0.99, 2}, {0.99, 0.99, 3}};
        for (const auto& s : samples) {
            const uint8_t* p = pixel(s.x, s.y);
            // Any two quarters differ by at least 160 in some channel, so a tolerance of 40 can't
            // take one for another.
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(p[c], kColours.rgb[s.quarter][c], 40)
                    << "at " << s.x << "," << s.y << " channel " << c;
        }
    }
};

TEST_F(PdfReaders, AcceptAndRenderJpegPages) {
    const std::string path = save("jpeg.pdf", 3, 85);
    expectReadersAccept(path, 3);
    expectFirstPageShowsTheBitmap(path);
}

TEST_F(PdfReaders, AcceptAndRenderLosslessPages) {
    const std::string path = save("lossless.pdf", 2, 0);
    expectReadersAccept(path, 2);
    expectFirstPageShowsTheBitmap(path);
}

TEST_F(PdfReaders, AcceptSharedImagesAndPaletteImages) {
    TBitmap same;
    fillQuarters(same, 60, 80);
    TBitmap grey;
    grey.SetPixelFormat(pf8bit);
    grey.SetSize(30, 40);
    std::vector<PALETTEENTRY> palette(256);
    // Entry i is the grey of level i, so a pixel's index is also its brightness.
    for (int i = 0; i < 256; ++i) palette[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    grey.SetPalette(palette);
    // The widest column gives 29 * 8 = 232, which still fits a byte.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 30; ++x) grey.ScanLine(y)[x] = uint8_t(x * 8);

    TPdfDocument doc;
    doc.Info()->SetAuthor("Velorin.exe");
    for (TBitmap* bitmap : {&same, &same, &grey}) {
        doc.AddPage();
        // Set anew for each image, so one document mixes JPEG images with a palette image stored
        // at quality 0.
        doc.JpegQuality = bitmap == &grey ? 0 : 85;
        const std::string name = doc.AddBitmapImage(*bitmap);
        doc.Canvas()->DrawXObject(0, 0, 595, 842, name);
    }
    // Three additions leave two stored images, because the bitmap added twice is kept once.
    EXPECT_EQ(doc.XObjectList().ItemCount(), 2);
    const std::string path = (scratch() / "shared.pdf").string();
    ASSERT_TRUE(doc.SaveToFile(path));
    const std::string file = readFile(path);
    // The shared image saves one object: 12 entries instead of 13.
    EXPECT_EQ(checkLayout(file), 3 * 3 + 4 - 1);
    expectReadersAccept(path, 3);
}

}  // namespace
