// The stage before a page's encoding: the blank-page test over paper with dust and noise and
// over pages with one short line, and the deskew of pages drawn askew, measured here by the
// lines' own projection and by what the engine reads.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cmath>
#include <memory>

#include "ocr/blank_page.h"
#include "ocr/page_deskew.h"
#include "ocr/page_recognizer.h"
#include "pdfscan/bitmap_image.h"
#include "platform/gdi/bitmap.h"
#include "tests/support/text_pages.h"

namespace {

// Draws pages of known content, turns them into bitmaps and checks the blank-page test and the
// deskew against what was drawn. bitmapOf and ImageOfBitmap carry a page between Qt's image and
// the bitmap the tested code takes. lineSkew measures the slope of the text lines on its own,
// without the deskew code, so it can judge a page both before and after DeskewPage. The deskew
// test also runs the recogniser over the turned page, and skips when the recognition data cannot
// be prepared.
std::unique_ptr<TBitmap> bitmapOf(const QImage& image) {
    auto page = std::make_unique<TBitmap>();
    BitmapOfImage(image, *page);
    return page;
}

// Dark specks of 0.2 to 0.5 mm, as dust on the glass leaves them.
void addDust(QImage& page, int specks, int dpi, quint32 seed) {
    // A fixed seed puts the same specks in the same places on each run, so a failure can be
    // repeated.
    QRandomGenerator random(seed);
    QPainter painter(&page);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 40, 40));
    for (int i = 0; i < specks; ++i) {
        // Scaled so that a speck keeps its size on paper: 2 to 6 pixels at 300 dpi, 4 to 12 at
        // 600, 1 to 3 at 150. The lower bound of 1 keeps a speck from vanishing at lower
        // resolutions.
        const int size = std::max(1, (2 + random.bounded(5)) * dpi / 300);
        painter.drawEllipse(random.bounded(page.width()), random.bounded(page.height()), size,
                            size);
    }
}

// The angle, in degrees, at which the page's dark pixels fall into the sharpest rows: the skew
// of its text lines, found by trying every angle up to 3 degrees in tenths of a degree.
double lineSkew(const QImage& page) {
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    double best = 0, bestScore = -1;
    for (int tenth = -30; tenth <= 30; ++tenth) {
        // A positive angle means lines that sink to the right, since y grows downwards.
        const double slope = std::tan(tenth / 10.0 * M_PI / 180);
        // Twice the page's height, with row 0 of the page in the middle of the margin, leaves room
        // for rows that the slope moves above the top or below the bottom.
        std::vector<long> rows(std::size_t(grey.height()) * 2);
        for (int y = 0; y < grey.height(); ++y) {
            const uchar* line = grey.constScanLine(y);
            for (int x = 0; x < grey.width(); ++x)
                if (line[x] < 128) {
                    // Pixels of one sloping line share the same y - x * slope and so fall into one
                    // row when the angle is right. What still lands outside the table is dropped.
                    const long row = long(std::lround(y - x * slope)) + grey.height() / 2;
                    if (row >= 0 && row < long(rows.size())) ++rows[std::size_t(row)];
                }
        }
        double score = 0;
        // Squares reward concentration: 10 pixels in one row score 100, the same 10 split evenly
        // over two rows only 50.
        for (long count : rows) score += double(count) * double(count);
        // A tie keeps the earlier angle. A page without dark pixels scores 0 throughout and so
        // gives -3, which is why only pages with text are measured.
        if (score > bestScore) {
            bestScore = score;
            best = tenth / 10.0;
        }
    }
    return best;
}

const QStringList kLines = {
    "Поставщик обязуется передать Покупателю товар, а",
    "Покупатель обязуется принять его и оплатить в срок",
    "The Supplier shall deliver the goods listed in the",
    "schedule within thirty days of the order received.",
    "Качество товара должно соответствовать стандартам.",
};

}  // namespace

// Each case is judged three ways: by the bitmap with its resolution, by the bitmap with 0 for an
// unknown one, and by a raw grey buffer. All three must agree.
TEST(BlankPage, PaperWithDustOrNoiseIsBlankAndAShortLineIsNot) {
    struct Case {
        const char* name;
        QStringList lines;
        double points;
        int noisePercent;
        int dustSpecks;
        QColor paper;
        bool blank;
    };
    const Case cases[] = {
        {"white", {}, 12, 0, 0, Qt::white, true},
        {"white with noise", {}, 12, 1, 0, Qt::white, true},
        {"white with dust", {}, 12, 0, 40, Qt::white, true},
        {"grey paper with noise and dust", {}, 12, 1, 20, QColor(225, 222, 210), true},
        {"a page number", {"2"}, 12, 0, 0, Qt::white, false},
        {"one short line", {"Стр. 2"}, 12, 0, 0, Qt::white, false},
        {"one short small line with noise", {"page 2"}, 8, 1, 10, Qt::white, false},
        {"one short line on grey paper", {"Подпись"}, 10, 1, 0, QColor(225, 222, 210), false},
    };
    // A scanner's low, usual and high resolutions: the same paper at each.
    for (const int dpi : {150, 300, 600})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dpi) + " dpi");
            TTextPageLook look;
            look.dpi = dpi;
            // The sheet keeps its size on paper: 850 by 550 pixels at 150 dpi, 1700 by 1100 at
            // 300, 3400 by 2200 at 600.
            look.width = 1700 * dpi / 300;
            look.height = 1100 * dpi / 300;
            look.points = c.points;
            look.noisePercent = c.noisePercent;
            QImage page = DrawTextPage(c.lines, look, 3);
            if (c.paper != Qt::white) {
                QImage tinted(page.size(), QImage::Format_RGB888);
                tinted.fill(c.paper);
                QPainter painter(&tinted);
                // Multiplying turns white into the paper's colour and leaves black ink black, so
                // the noise and text already drawn survive the tint.
                painter.setCompositionMode(QPainter::CompositionMode_Multiply);
                painter.drawImage(0, 0, page);
                painter.end();
                page = tinted;
            }
            // Dust comes after the tint, so its grey is the same on every paper.
            if (c.dustSpecks > 0) addDust(page, c.dustSpecks, dpi, 5);
            const std::unique_ptr<TBitmap> bitmap = bitmapOf(page);
            EXPECT_EQ(IsBlankPage(*bitmap, look.dpi), c.blank);
            // Without a stated resolution the page is taken as A4 wide: still the same answer.
            EXPECT_EQ(IsBlankPage(*bitmap, 0), c.blank);
            const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
            // The stride is passed apart from the width because QImage pads its rows to a multiple
            // of four bytes.
            EXPECT_EQ(IsBlankPage(grey.constBits(), grey.bytesPerLine(), grey.width(),
                                  grey.height(), 1, look.dpi),
                      c.blank);
        }
}

TEST(BlankPage, TheSheetsEdgeInTheBorderIsNoContentButAMarkInsideIs) {
    TTextPageLook look;
    QImage page = DrawTextPage({}, look);
    {
        // The inner block ends the painter before the page is read.
        QPainter painter(&page);
        painter.fillRect(0, 0, 12, page.height(), Qt::black);  // 1 mm of the lid's shadow
    }
    EXPECT_TRUE(IsBlankPage(*bitmapOf(page), look.dpi));
    {
        QPainter painter(&page);
        painter.fillRect(600, 500, 30, 30, QColor(90, 90, 200));  // a blue tick, 2.5 mm
    }
    // The black strip is still there, so the mark has to be found beside an edge that is ignored.
    EXPECT_FALSE(IsBlankPage(*bitmapOf(page), look.dpi));
}

TEST(PageDeskew, PagesDrawnAskewComeOutStraightAndReadBetter) {
    struct Case {
        const char* name;
        double skew;
        int noisePercent;
        bool grey;
    };
    const Case cases[] = {
        {"colour, 1.5 degrees", 1.5, 0, false},
        {"grey, -2 degrees", -2.0, 0, true},
        {"noisy, 1 degree", 1.0, 1, false},
    };
    // A result that tests true means the languages could not be prepared.
    if (PrepareOcr("rus+eng")) GTEST_SKIP() << "no recognition data";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTextPageLook look;
        look.skewDegrees = c.skew;
        look.noisePercent = c.noisePercent;
        look.grey = c.grey;
        const QImage drawn = DrawTextPage(kLines, look, 11);
        ASSERT_NEAR(lineSkew(drawn), c.skew, 0.15);  // the measure sees the skew drawn
        const std::unique_ptr<TBitmap> owned = bitmapOf(drawn);
        TBitmap& page = *owned;
        // Turns the bitmap in place and returns the angle applied: about -1.5 for a page drawn at
        // 1.5.
        const double turned = DeskewPage(page);
        EXPECT_NEAR(turned, -c.skew, 0.3);  // turned back against the skew
        // The turn must not grow or crop the page.
        EXPECT_EQ(page.Width(), drawn.width());
        EXPECT_EQ(page.Height(), drawn.height());
        const QImage straight = ImageOfBitmap(page);
        // The measure moves in steps of a tenth, so this allows two steps off straight.
        EXPECT_LE(std::fabs(lineSkew(straight)), 0.2);
        QString text;
        for (const TPdfWord& word : RecognizeBitmap(page, look.dpi, "rus+eng").words)
            text += QString::fromStdString(word.text) + (word.endsLine ? "\n" : " ");
        EXPECT_LE(CharacterErrorRate(text, kLines.join(' ')), 0.02) << text.toStdString();
        // Grey pages stay grey.
        if (c.grey)
            for (int y = 0; y < page.Height(); y += 97) {
                // One row in 97 is sampled, which is enough to show a colour cast without testing
                // each pixel of the page.
                const uint8_t* row = std::as_const(page).ScanLine(y);
                for (int x = 0; x < page.Width(); ++x)
                    ASSERT_TRUE(row[3 * x] == row[3 * x + 1] && row[3 * x + 1] == row[3 * x + 2]);
            }
    }
}

// Covers both reasons to leave a page alone: lines that are already level, and no lines to
// measure.
TEST(PageDeskew, AStraightOrEmptyPageIsLeftAsItWas) {
    TTextPageLook look;
    for (const QStringList& lines : {kLines, QStringList()}) {
        const QImage drawn = DrawTextPage(lines, look);
        const std::unique_ptr<TBitmap> owned = bitmapOf(drawn);
        TBitmap& page = *owned;
        EXPECT_EQ(DeskewPage(page), 0.0);
        // Images of different formats never compare equal, so the drawn page is brought to the
        // format that ImageOfBitmap gives before the pixels are compared.
        EXPECT_EQ(ImageOfBitmap(page), drawn.convertToFormat(QImage::Format_RGB32)
                                           .convertToFormat(ImageOfBitmap(page).format()));
    }
}

// Drawing text with QPainter needs a QGuiApplication, so it is built before any test runs.
int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
