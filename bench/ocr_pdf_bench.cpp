// velorin-scan pdf --ocr over 50 drawn A4 300-dpi text pages beside the engine's own tool run
// one page per core (tesseract PAGE out pdf under xargs -P, OMP_THREAD_LIMIT=1) and joined
// with qpdf, in the same run: wall and CPU (medians of interleaved rounds), peak memory at 50
// and 200 pages, the character error rate of each, and the size against the PDF without text.
#include <QGuiApplication>
#include <QProcess>
#include <cstdio>
#include <fstream>
#include <thread>

#include "bench/child_run.h"
#include "tests/support/text_pages.h"

namespace {

// Russian and English words are mixed because the tesseract runs ask for both languages with -l
// rus+eng. The list can grow or shrink freely: the pick below takes its size, and the expected
// text comes from the same lines that are drawn.
const QStringList kWords = {"договор",   "поставка", "оплата",    "покупатель", "поставщик",
                            "товар",     "счёт",     "срок",      "качество",   "стороны",
                            "обязуется", "принять",  "agreement", "supplier",   "buyer",
                            "goods",     "delivery", "invoice",   "payment",    "within",
                            "thirty",    "days",     "schedule",  "notice"};

// Forty lines of prose-like text, different on every page.
QStringList pageLines(int page) {
    // The text depends on the page number alone, so a page reads the same in each run of the
    // benchmark and no drawing thread shares generator state with another.
    QStringList lines;
    quint32 state = quint32(page) * 2654435761u + 1;
    for (int line = 0; line < 40; ++line) {
        QString text;
        // The length is tested before a word is added, so a line ends at 60 characters or a little
        // over, at most 70 with the ten-letter longest word.
        while (text.size() < 60) {
            state = state * 1664525u + 1013904223u;
            // The low bits of such a generator repeat after a few steps, so the lowest eight are
            // dropped before the remainder is taken. Page 0 starts from state 1, which becomes
            // 1015568748; shifted that is 3967065, and modulo 24 it gives 9, "стороны".
            text += (text.isEmpty() ? "" : " ") + kWords[int((state >> 8) % kWords.size())];
        }
        lines << text;
    }
    return lines;
}

// The mean error rate of the PDF's pages against the text their pages were made from.
double pdfErrorRate(const std::string& pdf, const std::vector<QString>& expected) {
    double sum = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QProcess process;
        // pdftotext counts pages from 1 and writes to standard output for "-". Page i + 1 must be
        // the one made from expected[i], so both PDFs have to keep the drawing order.
        process.start("pdftotext", {"-f", QString::number(i + 1), "-l", QString::number(i + 1),
                                    QString::fromStdString(pdf), "-"});
        process.waitForFinished(60000);
        sum += CharacterErrorRate(QString::fromUtf8(process.readAllStandardOutput()), expected[i]);
    }
    return sum / double(expected.size());
}

double mib(long kib) {
    return kib / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    // The pages are drawn without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt picks its platform plugin in this constructor, so the variable has to be set before it.
    QGuiApplication application(argc, argv);
    constexpr int kPages = 50;
    constexpr int kRounds = 5;
    // hardware_concurrency may return 0 when the count is unknown; at least one thread is needed,
    // or no page would be drawn.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    TScanBenchFolders folders = PrepareScanBench("velorin-ocr-pdf-bench", "");
    const std::string pages = folders.work + "/pages";
    std::filesystem::create_directories(pages);

    // Both vectors get their full size before the threads start: each thread then writes its own
    // elements, with no lock and no reallocation under another thread.
    std::vector<QString> expected(kPages);
    std::vector<std::string> files(kPages);
    {
        std::vector<std::thread> drawers;
        for (int t = 0; t < cores; ++t)
            drawers.emplace_back([&, t] {
                // Thread t takes each cores-th page: with 8 cores, thread 1 draws pages 1, 9, 17
                // and so on up to 49.
                for (int page = t; page < kPages; page += cores) {
                    TTextPageLook look;
                    look.width = 2480;
                    look.height = 3508;
                    look.points = 11;
                    look.grey = true;
                    const QStringList lines = pageLines(page);
                    expected[std::size_t(page)] = lines.join(' ');
                    char name[32];
                    // The zero padding makes alphabetical order equal page order, which the
                    // t_*.pdf glob relies on when qpdf joins the pages.
                    std::snprintf(name, sizeof name, "/p%03d.png", page + 1);
                    files[std::size_t(page)] = pages + name;
                    // PNG is lossless, so the 90 affects compression effort and not the pixels the
                    // engines read.
                    DrawTextPage(lines, look)
                        .save(QString::fromStdString(files[std::size_t(page)]), "PNG", 90);
                }
            });
        for (std::thread& t : drawers) t.join();
    }
    std::string list;
    for (const std::string& f : files) list += (list.empty() ? "" : ",") + f;
    std::string list200;
    // The 200 pages are the same 50 four times over, so memory can be compared at two lengths
    // without drawing more.
    for (int i = 0; i < 4; ++i) list200 += (list200.empty() ? "" : ",") + list;
    {
        // The inner scope closes the stream, so the names are on file before xargs reads them.
        std::ofstream names(folders.work + "/pages.txt");
        for (const std::string& f : files) names << f << "\n";
    }

    const std::string scan = folders.bin + "/velorin-scan";
    const std::string ocrPdf = folders.work + "/velorin.pdf";
    const std::string plainPdf = folders.work + "/plain.pdf";
    const std::string joined = folders.work + "/tesseract.pdf";
    // Old page PDFs are removed first so that the glob joins just this round's. The inner single
    // quotes keep $b for the shell that xargs starts. A failing tesseract makes xargs fail, and &&
    // then skips qpdf, so the failure reaches the exit status.
    const std::string script =
        "cd '" + folders.work + "' && rm -f t_*.pdf && " + "xargs -P " + std::to_string(cores) +
        " -I{} sh -c 'b=$(basename {} .png); OMP_THREAD_LIMIT=1 tesseract {} t_$b -l rus+eng "
        "--dpi 300 pdf >/dev/null 2>&1' < pages.txt && qpdf --empty --pages t_*.pdf -- '" +
        joined + "'";
    const std::vector<std::pair<std::string, std::string>> images = {
        {"VELORIN_VIRTUAL_SCANNER", "images=" + list}};

    std::printf("ocr_pdf_bench: %d A4 300-dpi grey text pages, %d cores, load %s", kPages, cores,
                [] {
                    // The buffer is static because its pointer outlives the lambda. The line read
                    // from /proc/loadavg brings its own newline, hence none in the format and one
                    // in the "?" fallback.
                    static char load[64] = "?\n";
                    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
                        if (!std::fgets(load, sizeof load, f))
                            std::snprintf(load, sizeof load, "?\n");
                        std::fclose(f);
                    }
                    return load;
                }());
    std::fflush(stdout);  // before the children are made, which would write it again
    std::vector<TChildRun> ours, theirs;
    for (int round = 0; round < kRounds; ++round) {
        // Each round overwrites the same output files, so the error rates and sizes further down
        // come from the last round, while the times are medians.
        ours.push_back(
            RunChild({scan, "pdf", "--out", ocrPdf, "--ocr", "--page-size", "scan", "--quiet"},
                     "/dev/null", images));
        theirs.push_back(RunChild({"sh", "-c", script}));
    }
    // Run once, since just its exit status and file size are used.
    const TChildRun plain = RunChild(
        {scan, "pdf", "--out", plainPdf, "--page-size", "scan", "--quiet"}, "/dev/null", images);
    const TChildRun ours200 =
        RunChild({scan, "pdf", "--out", folders.work + "/v200.pdf", "--ocr", "--page-size", "scan",
                  "--quiet"},
                 "/dev/null", {{"VELORIN_VIRTUAL_SCANNER", "images=" + list200}});
    // The one-core yardstick: ten pages, one worker against one tesseract.
    const std::string tenList = list.substr(0, [&] {
        std::size_t at = 0;
        // Each step moves to the start of the next path, so after ten the position is that of the
        // eleventh, and one less is the length up to the comma. With "a,b,c" and two steps it goes
        // 2, 4, and the length 3 gives "a,b".
        for (int i = 0; i < 10; ++i) at = list.find(',', at) + 1;
        return at - 1;
    }());
    const TChildRun oursOne = RunChild(
        {scan, "pdf", "--out", folders.work + "/one.pdf", "--ocr", "--page-size", "scan",
         "--quiet"},
        "/dev/null", {{"VELORIN_VIRTUAL_SCANNER", "images=" + tenList}, {"VELORIN_WORKERS", "1"}});
    // The same first ten pages, left as separate PDFs: no joining is in this time.
    const TChildRun theirsOne =
        RunChild({"sh", "-c",
                  "cd '" + folders.work +
                      "' && head -10 pages.txt | xargs -P 1 -I{} sh -c "
                      "'OMP_THREAD_LIMIT=1 tesseract {} one_$(basename {} .png) -l rus+eng --dpi "
                      "300 pdf >/dev/null 2>&1'"});

    const TChildRun a = MedianOf(ours), b = MedianOf(theirs);
    // The code below opens these PDFs, and file_size throws when one does not exist, so a failed
    // run ends here.
    if (a.status != 0 || b.status != 0 || plain.status != 0 || ours200.status != 0) {
        std::printf("a run failed: velorin %d, tesseract %d, plain %d, 200 pages %d\n", a.status,
                    b.status, plain.status, ours200.status);
        return 1;
    }
    PrintBenchLine("velorin-scan pdf --ocr, 50 pages", {a.seconds, a.cpuSeconds}, mib(a.peakKiB));
    PrintBenchLine("tesseract -P cores + qpdf, 50", {b.seconds, b.cpuSeconds}, mib(b.peakKiB));
    PrintBenchLine("velorin-scan pdf --ocr, 200 pages", {ours200.seconds, ours200.cpuSeconds},
                   mib(ours200.peakKiB));
    PrintBenchLine("velorin-scan, one worker, 10 pages", {oursOne.seconds, oursOne.cpuSeconds},
                   mib(oursOne.peakKiB));
    PrintBenchLine("tesseract, one at a time, 10 pages", {theirsOne.seconds, theirsOne.cpuSeconds},
                   mib(theirsOne.peakKiB));
    const double oursRate = pdfErrorRate(ocrPdf, expected);
    const double theirRate = pdfErrorRate(joined, expected);
    std::printf("  character error rate: velorin %.3f %%, tesseract %.3f %%\n", oursRate * 100,
                theirRate * 100);
    const double withText = double(std::filesystem::file_size(ocrPdf));
    const double without = double(std::filesystem::file_size(plainPdf));
    std::printf("  size: %.1f MB with text, %.1f MB without, tesseract's %.1f MB\n", withText / 1e6,
                without / 1e6, double(std::filesystem::file_size(joined)) / 1e6);
    bool met = true;
    // &= does not short-circuit, so the later goals are still evaluated after a miss.
    met &= BenchGoal("wall, velorin / tesseract all cores", a.seconds / b.seconds, 1.1);
    met &= BenchGoal("CPU, velorin / tesseract all cores", a.cpuSeconds / b.cpuSeconds, 1.1);
    met &= BenchGoal("CPU, one worker / one tesseract", oursOne.cpuSeconds / theirsOne.cpuSeconds,
                     1.1);
    // A difference, not a ratio, which would blow up as tesseract's rate nears zero. Rates of
    // 0.012 and 0.009 give 0.3 points, within the 0.5.
    met &= BenchGoal("error rate, velorin - tesseract (points of %)", (oursRate - theirRate) * 100,
                     0.5);
    met &= BenchGoal("size with text / without", withText / without, 1.05);
    std::printf("%s\n", met ? "all goals met" : "SOME GOALS MISSED");
    std::filesystem::remove_all(folders.work);
    // Missed goals show in the printed text, not in the exit status.
    return 0;
}
