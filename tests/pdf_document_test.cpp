/*
 * These tests build small PDF documents in memory and compare the exact text that their objects
 * and page contents serialize to. An object is looked up by number in the cross-reference table
 * and written through a memory stream, so key order, spacing and object numbers are all part of
 * what is checked. Numbers follow the order of creation: a new document takes 1 to 3, and each
 * added page takes two more. The canvas tests need a page first, then an image registered under a
 * name, before that name can be drawn.
 */
#include "pdf/pdf_document.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/streams/streams.h"

namespace {

// Serializes the object's value into a memory stream. The flush must come before the bytes are
// read, so that nothing is left in the writer.
std::string valueOf(TPdfObject& object) {
    TMemoryStream out;
    TPdfWrite writer(out, 1252);
    object.WriteValue(writer);
    writer.Flush();
    return std::string(reinterpret_cast<const char*>(out.Memory()), out.Size());
}

// The number must belong to a dictionary object, since the cast result is dereferenced without a
// check.
TPdfDictionary& object(TPdfDocument& doc, int number) {
    return *dynamic_cast<TPdfDictionary*>(doc.Xref().LookupObject(number));
}

// The page stores Contents as a reference (5 0 R for the first page), and the lookup by key yields
// the stream behind it.
std::string contentOf(TPdfPage& page) {
    auto* stream = dynamic_cast<TPdfStream*>(page.ValueByKey("Contents"));
    return stream->ContentWriter().ContentsAsText();
}

// An image object registered under a name, without pixels: enough for the canvas.
std::string registerBlankImage(TPdfDocument& doc, const std::string& name) {
    // The image takes the next free object number: 6 when one page (4, with its content stream 5)
    // exists already.
    doc.RegisterXObject(std::make_unique<TPdfImage>(doc), name);
    return name;
}

TEST(PdfDocument, StartsWithCatalogInformationAndPageTree) {
    TPdfDocument doc;
    // Entry 0 heads the free list in a PDF cross-reference table, so three objects make four
    // entries.
    EXPECT_EQ(doc.Xref().EntryCount(), 4);
    EXPECT_EQ(valueOf(object(doc, 1)), "<</Type/Catalog/PageLayout/SinglePage/Pages 3 0 R>>");
    EXPECT_EQ(valueOf(object(doc, 3)), "<</Type/Pages/Kids[]/Count 0>>");
    EXPECT_EQ(valueOf(doc.Trailer().Dictionary()), "<</Size 0/Root 1 0 R/Info 2 0 R>>");
    const std::string info = valueOf(object(doc, 2));
    // The creation date comes from the clock, so the text is checked by its fixed start and its
    // length. The 16 extra characters are "D:" and the 14 digits of year, month, day, hour, minute
    // and second.
    EXPECT_EQ(info.rfind("<</Producer(Plorvex PDF engine 1.18)/CreationDate(D:", 0), 0u) << info;
    EXPECT_EQ(info.size(),
              std::string("<</Producer(Plorvex PDF engine 1.18)/CreationDate()>>").size() + 16);
    for (int n = 1; n <= 3; ++n) EXPECT_TRUE(doc.Xref().LookupObject(n)->SaveAtEnd()) << n;
    EXPECT_EQ(doc.PageFormat(), 0);
    EXPECT_EQ(doc.JpegQuality, 0);
    EXPECT_TRUE(doc.CompressStreams);
    EXPECT_EQ(doc.ScreenDpi(), 96);
    EXPECT_EQ(doc.FileVersion(), 0);
}

TEST(PdfDocument, RefusesTheFeaturesItDoesNotBuild) {
    const struct {
        bool outlines, pdfA1;
        const void* encryption;
        // Here encryption is any non-null pointer; the address of the table serves. The first row
        // pins the order of the checks: PDF/A-1 together with encryption gets its own message, not
        // the general one.
        const char* message;
    } cases[] = {
        {false, true, &cases, "PDF/A-1 not allowed when encryption is enabled"},
        {true, false, nullptr, "TPdfDocument: outlines, PDF/A-1 and encryption are not built"},
        {false, true, nullptr, "TPdfDocument: outlines, PDF/A-1 and encryption are not built"},
        {false, false, &cases, "TPdfDocument: outlines, PDF/A-1 and encryption are not built"},
    };
    for (const auto& c : cases) {
        try {
            TPdfDocument doc(c.outlines, 0, c.pdfA1, c.encryption);
            ADD_FAILURE() << c.message;
        } catch (const EPdfInvalidOperation& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    TPdfDocument russian(false, 1251);
    EXPECT_EQ(russian.CodePage(), 1251);
    EXPECT_EQ(russian.Charset(), 204);
}

TEST(PdfDocument, InformationKeepsTheOrderOfTheScanningWindow) {
    TPdfDocument doc;
    doc.Info()->SetAuthor("Velorin.exe");
    const TDateTime created = EncodeDateTime(2024, 3, 5, 9, 7, 2);
    doc.Info()->SetCreationDate(created);
    // A new document already holds Producer and CreationDate, yet Author must end up between them
    // once both setters have run.
    EXPECT_EQ(valueOf(object(doc, 2)),
              "<</Producer(Plorvex PDF engine 1.18)/Author(Velorin.exe)"
              "/CreationDate(D:20240305090702)>>");
    EXPECT_EQ(doc.Info()->Author(), "Velorin.exe");
    EXPECT_EQ(doc.Info()->CreationDate(), created);
    EXPECT_EQ(doc.Info()->ModDate(), 0);
    // A date text that stops after the year reads as 0, the same as a missing date.
    doc.Info()->Data()->PutText("ModDate", "D:2024");
    EXPECT_EQ(doc.Info()->ModDate(), 0);
    EXPECT_EQ(doc.Info()->Title(), "");

    doc.Info()->SetAuthor("Оператор");
    EXPECT_EQ(doc.Info()->Author(), "Оператор");
}

TEST(PdfDocument, AddPageBuildsThePageInKeyOrderAndCountsKids) {
    TPdfDocument doc;
    TPdfPage* first = doc.AddPage();
    // Objects 1 to 3 are the catalog, information and page tree, so the page is 4, its content
    // stream 5 and the next page 6.
    EXPECT_EQ(first->ObjectNumber(), 4);
    EXPECT_EQ(valueOf(*first),
              "<</MediaBox[0 0 595 842]/Type/Page/Parent 3 0 R/Resources<</Font<<>>"
              "/XObject<<>>/ProcSet[/PDF/Text/ImageC]>>/Contents 5 0 R>>");
    EXPECT_TRUE(first->SaveAtEnd());
    EXPECT_FALSE(doc.Xref().LookupObject(5)->SaveAtEnd());
    EXPECT_EQ(valueOf(object(doc, 3)), "<</Type/Pages/Kids[4 0 R]/Count 1>>");
    TPdfPage* second = doc.AddPage();
    EXPECT_EQ(second->ObjectNumber(), 6);
    EXPECT_EQ(valueOf(object(doc, 3)), "<</Type/Pages/Kids[4 0 R 6 0 R]/Count 2>>");
    EXPECT_EQ(doc.PageList(), (std::vector<TPdfPage*>{first, second}));
    EXPECT_EQ(doc.Canvas()->GetPage(), second);
}

TEST(PdfDocument, PageFormatsApplyToLaterPagesOnly) {
    const struct {
        // Sizes are whole points, 72 to the inch: 8.5 by 11 inches gives 612 by 792.
        uint8_t format;
        int width, height;
    } cases[] = {{0, 595, 842}, {1, 419, 595}, {2, 842, 1190}, {3, 612, 792}, {4, 612, 1008}};
    TPdfDocument doc;
    TPdfPage* a4 = doc.AddPage();
    for (const auto& c : cases) {
        doc.SetPageFormat(c.format);
        TPdfPage* page = doc.AddPage();
        EXPECT_EQ(page->PageWidth(), c.width) << int(c.format);
        EXPECT_EQ(page->PageHeight(), c.height) << int(c.format);
    }
    EXPECT_EQ(a4->PageWidth(), 595);
    EXPECT_EQ(a4->PageHeight(), 842);

    // The loop ended on format 4, so the defaults are 612 by 1008 here. Only the width is changed,
    // and the height must still be 1008 after both formats that have no size.
    doc.SetDefaultPageWidth(100);
    doc.SetPageFormat(5);  // custom: sizes stay
    EXPECT_EQ(doc.AddPage()->PageWidth(), 100);
    doc.SetPageFormat(200);  // past the table: as custom
    EXPECT_EQ(doc.DefaultPageHeight(), 1008);

    a4->SetPageWidth(300);
    a4->SetPageHeight(400);
    EXPECT_EQ(valueOf(*a4->MediaBox()), "[0 0 300 400]");
}

TEST(PdfDocument, MakesPagesThroughItsPageClass) {
    // The width is set in the constructor, so AddPage must not put the default size back
    // afterwards.
    struct WidePage : TPdfPage {
        explicit WidePage(TPdfDocument& doc) : TPdfPage(doc) { SetPageWidth(1000); }
    };
    TPdfDocument doc;
    doc.DefaultPageClass = [](TPdfDocument& d) { return std::make_unique<WidePage>(d); };
    EXPECT_NE(dynamic_cast<WidePage*>(doc.AddPage()), nullptr);
    EXPECT_EQ(doc.Canvas()->GetPage()->PageWidth(), 1000);
}

TEST(PdfCanvas, NeedsAPageBeforeDrawing) {
    TPdfDocument doc;
    try {
        doc.Canvas()->GetPage();
        ADD_FAILURE();
    } catch (const EPdfInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "GetPage");
    }
    // Without a content stream the operators have nowhere to go and are dropped.
    doc.Canvas()->SaveGraphicsState();
    doc.Canvas()->ConcatMatrix(1, 0, 0, 1, 0, 0);
    doc.Canvas()->PaintXObject("X");
    doc.Canvas()->RestoreGraphicsState();
    EXPECT_EQ(doc.Canvas()->ContentStream(), nullptr);
}

TEST(PdfCanvas, DrawsAnXObjectScaledOverTheRectangle) {
    TPdfDocument doc;
    TPdfPage* page = doc.AddPage();
    const std::string name = registerBlankImage(doc, "VexImg0");
    // An image fills a unit square, so the matrix scales it by width and height and then moves it
    // to x and y. The q and Q around it keep that scale from reaching the next drawing.
    doc.Canvas()->DrawXObject(0, 0, page->PageWidth(), page->PageHeight(), name);
    const std::string full =
        "q\n595.000000 0.000000 0.000000 842.000000 0.000000 0.000000 cm\n/VexImg0 Do\nQ\n";
    EXPECT_EQ(full.size(), 77u);
    EXPECT_EQ(contentOf(*page), full);

    doc.Canvas()->DrawXObject(10.5f, 20, 100.25f, 50, name);
    EXPECT_EQ(contentOf(*page),
              full +
                  "q\n100.250000 0.000000 0.000000 50.000000 10.500000 20.000000 cm\n"
                  "/VexImg0 Do\nQ\n");
    // Drawn twice, the image is still listed once in the page's resources.
    EXPECT_EQ(valueOf(*page->DictionaryByKey("Resources")->DictionaryByKey("XObject")),
              "<</VexImg0 6 0 R>>");
}

TEST(PdfCanvas, DrawsOnTheNewestPageOnly) {
    TPdfDocument doc;
    TPdfPage* first = doc.AddPage();
    registerBlankImage(doc, "VexImg0");
    doc.Canvas()->DrawXObject(0, 0, 1, 1, "VexImg0");
    const std::string before = contentOf(*first);
    TPdfPage* second = doc.AddPage();
    registerBlankImage(doc, "VexImg1");
    doc.Canvas()->DrawXObject(0, 0, 2, 2, "VexImg1");
    EXPECT_EQ(contentOf(*first), before);
    EXPECT_NE(contentOf(*second).find("/VexImg1 Do"), std::string::npos);
    // Registering adds an image to the document; drawing lists it on the page. The second page
    // therefore holds VexImg1 alone.
    EXPECT_EQ(second->DictionaryByKey("Resources")->DictionaryByKey("XObject")->ItemCount(), 1);
}

TEST(PdfCanvas, ReportsUnknownNamesAndMissingResources) {
    TPdfDocument doc;
    TPdfPage* page = doc.AddPage();
    try {
        doc.Canvas()->DrawXObject(0, 0, 1, 1, "Nope");
        ADD_FAILURE();
    } catch (const EPdfInvalidValue& e) {
        EXPECT_STREQ(e.what(), "DrawXObject: unknown Nope");
    }
    registerBlankImage(doc, "VexImg0");
    // The name is now known to the document, but the page has no dictionary left to list it in,
    // which gives a different message.
    page->DictionaryByKey("Resources")->DeleteItem("XObject");
    try {
        doc.Canvas()->DrawXObject(0, 0, 1, 1, "VexImg0");
        ADD_FAILURE();
    } catch (const EPdfInvalidValue& e) {
        EXPECT_STREQ(e.what(), "DrawXObject: no XObject");
    }
    // Both refusals must come before anything is written, so not even an opening q is left behind.
    EXPECT_EQ(contentOf(*page), "");
}

}  // namespace
