/*
 * Pins the exact bytes that the PDF object classes write, and the ownership rules between objects,
 * containers and the TPdfXref registry. Tests build objects, place them in arrays, dictionaries or
 * the registry, and turn them into text with valueOf, which writes through TPdfWrite into memory.
 * Once registered, an object has a number, belongs to the registry, and appears inside containers
 * as a reference such as 1 0 R. Streams are filled through their content writer first; compression
 * and the /Length entry are settled when they are written.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <memory>
#include <string>

#include "pdf/pdf_array.h"
#include "pdf/pdf_dictionary.h"
#include "pdf/pdf_document.h"
#include "pdf/pdf_errors.h"
#include "pdf/pdf_stream.h"
#include "pdf/pdf_text.h"
#include "pdf/pdf_write.h"
#include "pdf/pdf_xref.h"
#include "platform/streams/streams.h"

namespace {

std::string bytesOf(TMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.Memory()), stream.Size());
}

// Gives the reference for a registered object and the full value for a direct one. The writer is
// flushed before the memory is read so that the text is complete.
std::string valueOf(TPdfObject& object, int codePage = 1252) {
    TMemoryStream out;
    TPdfWrite writer(out, codePage);
    object.WriteRefOrValue(writer);
    writer.Flush();
    return bytesOf(out);
}

std::string inflated(const std::string& data) {
    std::string out(1 << 20, '\0');
    // One MiB is the upper limit for the unpacked data; the largest test unpacks 300000 bytes.
    // uncompress replaces size with the real length, to which the string is then cut.
    uLongf size = out.size();
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                         reinterpret_cast<const Bytef*>(data.data()), data.size()),
              Z_OK);
    out.resize(size);
    return out;
}

// Returns a pointer to the base type, ready to hand to AppendItem, PutItem or AddObject, which
// then take over ownership.
template <class T, class... A>
std::unique_ptr<TPdfObject> make(A&&... args) {
    return std::make_unique<T>(std::forward<A>(args)...);
}

TEST(PdfObjects, WriteTheirValuesWithTheSeparatorRules) {
    // The expected text shows that the space depends on the item that follows: numbers, reals,
    // null and references get one in front, even after >>, while strings, names, arrays and
    // dictionaries bring their own delimiter. The first item has no space.
    auto mixed = std::make_unique<TPdfArray>();
    mixed->AppendItem(make<TPdfNumber>(1));
    mixed->AppendItem(make<TPdfText>("a"));
    mixed->AppendItem(make<TPdfName>("N"));
    mixed->AppendItem(make<TPdfReal>(2.5));
    mixed->AppendItem(make<TPdfNull>());
    mixed->AppendItem(make<TPdfArray>());
    mixed->AppendItem(make<TPdfDictionary>());
    mixed->AppendItem(make<TPdfVirtualObject>(3));

    auto kids = std::make_unique<TPdfArray>();
    kids->AppendItem(make<TPdfVirtualObject>(4));
    kids->AppendItem(make<TPdfVirtualObject>(7));
    TPdfDictionary pages;
    pages.PutName("Type", "Pages");
    pages.PutItem("Kids", std::move(kids));
    // A dictionary follows the same rule after a key: /Count 2 needs the space, /Type/Pages and
    // /Kids[ do not.
    pages.PutNumber("Count", 2);

    TPdfDictionary resources;
    resources.PutItem("Font", make<TPdfDictionary>());
    resources.PutItem("XObject", make<TPdfDictionary>());

    TPdfDictionary valued;
    valued.PutText("A", "x");
    valued.PutNumber("B", 1);
    valued.PutName("C", "N");
    valued.PutItem("D", make<TPdfArray>());
    valued.PutItem("E", make<TPdfVirtualObject>(12));

    TPdfArray box(nullptr, {0, 0, 595, 842});
    // A list of string views becomes PDF names, not text strings.
    TPdfArray procSet(nullptr, std::initializer_list<std::string_view>{"PDF", "Text", "ImageC"});
    // A real with no fraction loses its decimal point, so 2.0 is written as 2.
    TPdfArray reals(nullptr, {1.5, 2.0, -0.25});
    TPdfArray empty;
    TPdfDictionary emptyDictionary;
    TPdfNumber negative(-5);
    TPdfReal half(12.5), whole(3.0);
    TPdfText parens("a(b)");
    TPdfName name("FlateDecode");
    // Raw text goes out unchanged, with no quoting or escaping.
    TPdfRawText raw("<</Marked true>>");
    TPdfNull null;

    const struct {
        TPdfObject* object;
        std::string expected;
    } cases[] = {
        {&box, "[0 0 595 842]"},
        {&procSet, "[/PDF/Text/ImageC]"},
        {&reals, "[1.5 2 -0.25]"},
        {&pages, "<</Type/Pages/Kids[4 0 R 7 0 R]/Count 2>>"},
        {&resources, "<</Font<<>>/XObject<<>>>>"},
        {&valued, "<</A(x)/B 1/C/N/D[]/E 12 0 R>>"},
        {mixed.get(), "[1(a)/N 2.5 null[]<<>> 3 0 R]"},
        {&empty, "[]"},
        {&emptyDictionary, "<<>>"},
        {&negative, "-5"},
        {&half, "12.5"},
        {&whole, "3"},
        {&parens, "(a\\(b\\))"},
        {&name, "/FlateDecode"},
        {&raw, "<</Marked true>>"},
        {&null, "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(valueOf(*c.object), c.expected);
}

TEST(PdfObjects, TextStringsPickLiteralOrUtf16) {
    // Text stays literal while the 1252 byte of a character equals its code point: é is both
    // U+00E9 and 0xE9. The euro is U+20AC but byte 0x80, so it needs the hexadecimal UTF-16 form,
    // which opens with the mark FEFF.
    const struct {
        std::string utf8;
        std::string expected;
    } cases[] = {
        {"Velorin.exe", "(Velorin.exe)"},
        {"Пр", "<FEFF041F0440>"},
        {"caf\xC3\xA9 (1)", "(caf\xE9 \\(1\\))"},
        {"\xE2\x82\xAC", "<FEFF20AC>"},  // the euro is 0x80 in 1252, not itself
        {"\xC2\x80", "<FEFF0080>"},      // 0x80 is the euro there
        {"\xC2\x81", "(\x81)"},          // a byte 1252 leaves undefined stands for itself
        {"\xF0\x9F\x98\x80", "<FEFFD83DDE00>"},
        {"", "()"},
    };
    for (const auto& c : cases) {
        // U+1F600 does not fit 16 bits. Subtracting 0x10000 leaves 0xF600, which splits into 0x3D
        // and 0x200 and gives the surrogates D83D and DE00.
        TPdfTextUTF8 text(c.utf8);
        EXPECT_EQ(valueOf(text), c.expected) << c.utf8;
    }
    TPdfTextString fromAnsi("Velorin.exe");
    EXPECT_EQ(valueOf(fromAnsi), "(Velorin.exe)");
    TPdfTextString cyrillic("Сканер");
    EXPECT_EQ(valueOf(cyrillic), "<FEFF0421043A0430043D04350440>");

    // Code-page text goes to UTF-16 only when it holds a double-byte character.
    TPdfText japanese("\x82\xA0");
    EXPECT_EQ(valueOf(japanese, 932), "<FEFF3042>");
    // These are the same two letters that turned into UTF-16 above, but as single bytes of code
    // page 1251 they are copied as they stand.
    TPdfText russian("\xCF\xF0");
    EXPECT_EQ(valueOf(russian, 1251), "(\xCF\xF0)");
}

TEST(PdfObjects, IndirectObjectsAreWrittenOnceAndReferredTo) {
    TPdfXref xref;
    TPdfObject* dictionary = xref.AddObject(make<TPdfDictionary>());
    TPdfObject* number = xref.AddObject(make<TPdfNumber>(9));
    EXPECT_EQ(valueOf(*number), "2 0 R");

    TMemoryStream out;
    TPdfWrite writer(out, 1252);
    // Written in reverse order on purpose of the check: the numbers come from registration, so
    // object 2 keeps its number while standing first in the output.
    number->WriteValueTo(writer);
    dictionary->WriteValueTo(writer);
    writer.Flush();
    EXPECT_EQ(bytesOf(out), "2 0 obj\n9\nendobj\n1 0 obj\n<<>>\nendobj\n");

    // A direct object has no number to put before obj, so WriteValueTo refuses it.
    TPdfNumber direct(1);
    try {
        direct.WriteValueTo(writer);
        ADD_FAILURE();
    } catch (const EPdfInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "WriteValueTo");
    }
}

TEST(PdfXref, NumbersObjectsInRegistrationOrder) {
    TPdfXref xref;
    // Entry 0 is the head of the free list that a PDF cross-reference table starts with, so real
    // objects count from 1.
    ASSERT_EQ(xref.EntryCount(), 1);
    const TPdfXrefEntry& head = xref.EntryAt(0);
    EXPECT_EQ(head.Status, "f");
    EXPECT_EQ(head.Offset, -1);
    EXPECT_EQ(head.GenerationNumber, 65535);
    EXPECT_EQ(head.IndexInStream, -1);
    EXPECT_EQ(head.Target, nullptr);

    TPdfObject* first = xref.AddObject(make<TPdfNull>());
    TPdfObject* second = xref.AddObject(make<TPdfNull>());
    EXPECT_EQ(first->ObjectNumber(), 1);
    EXPECT_EQ(second->ObjectNumber(), 2);
    EXPECT_EQ(first->Kind(), TPdfObjectKind::Indirect);
    EXPECT_EQ(xref.EntryAt(2).Status, "n");
    // An offset of -1 stands until the object has a position in the output.
    EXPECT_EQ(xref.EntryAt(2).Offset, -1);
    EXPECT_EQ(xref.LookupObject(2), second);
    // Entry 0 exists but has no target, and 3 is one past the end. Bad numbers give null rather
    // than an exception.
    for (const int missing : {0, 3, -1, 1 << 30}) EXPECT_EQ(xref.LookupObject(missing), nullptr);
}

TEST(PdfXref, RefusesWhatItCannotOwn) {
    TPdfXref xref;
    TPdfObject* registered = xref.AddObject(make<TPdfNull>());
    // Two owners now hold one object, so the refusal must give up this claim without deleting, or
    // the registry would be left with a dangling pointer.
    std::unique_ptr<TPdfObject> again(registered);  // a second claim on an owned object
    std::unique_ptr<TPdfObject> refusals[3];
    refusals[0] = nullptr;
    refusals[1] = make<TPdfVirtualObject>(1);
    refusals[2] = std::move(again);
    for (auto& object : refusals) {
        try {
            xref.AddObject(std::move(object));
            ADD_FAILURE();
        } catch (const EPdfInvalidOperation& e) {
            EXPECT_STREQ(e.what(), "AddObject");
        }
    }
    // The head and the first object are still the only entries.
    EXPECT_EQ(xref.EntryCount(), 2);
    EXPECT_EQ(xref.LookupObject(1), registered);
}

TEST(PdfArray, HoldsDirectObjectsOnceAndIndirectOnesByReference) {
    TPdfXref xref;
    TPdfArray array(&xref);
    const int index = array.AppendItem(make<TPdfNumber>(5));
    // Appending a direct item the array already holds returns its existing index and adds nothing.
    EXPECT_EQ(array.AppendItem(array.ItemAt(index)), index);
    EXPECT_EQ(array.ItemCount(), 1);

    TPdfObject* shared = xref.AddObject(make<TPdfNumber>(8));
    // An indirect object may occur repeatedly, since each occurrence is just a reference.
    EXPECT_EQ(array.AppendItem(shared), 1);
    EXPECT_EQ(array.AppendItem(shared), 2);
    // Handed over as if owned, it still enters as a reference: the registry keeps it.
    EXPECT_EQ(array.AppendItem(std::unique_ptr<TPdfObject>(shared)), 3);
    EXPECT_EQ(valueOf(array), "[5 1 0 R 1 0 R 1 0 R]");
    // ItemAt follows the reference through the registry and returns the object itself.
    EXPECT_EQ(array.ItemAt(1), shared);

    // Passed by plain pointer, a direct object stays with its owner, and the array cannot hold it
    // by reference either, so it throws.
    TPdfNumber elsewhere(1);
    EXPECT_THROW(array.AppendItem(&elsewhere), EPdfInvalidOperation);
    // Without a registry a reference cannot be resolved, and the item reads as null.
    TPdfArray unresolved;
    unresolved.AppendItem(make<TPdfVirtualObject>(1));
    EXPECT_EQ(unresolved.ItemAt(0), nullptr);
}

TEST(PdfDictionary, KeepsKeyOrderAndMovesAReplacedKeyToTheEnd) {
    TPdfXref xref;
    TPdfDictionary d(&xref);
    d.PutName("Type", "Pages");
    d.PutNumber("Count", 1);
    d.PutNumber("Other", 2);
    // Replacing removes the old entry and appends the new one, so Count moves behind Other.
    d.PutNumber("Count", 3);
    EXPECT_EQ(valueOf(d), "<</Type/Pages/Other 2/Count 3>>");
    EXPECT_EQ(d.TypeName(), "Pages");

    try {
        d.PutItem("Other", std::unique_ptr<TPdfObject>());
        ADD_FAILURE();
    } catch (const EPdfInvalidValue& e) {
        EXPECT_STREQ(e.what(), "TPdfDictionaryElement");
    }
    // The old entry is already gone when the null value is refused: a failed PutItem still deletes
    // the key.
    EXPECT_FALSE(d.HasKey("Other"));
    // Deleting an absent key has no effect.
    d.DeleteItem("Missing");
    d.DeleteItem("Type");
    EXPECT_EQ(valueOf(d), "<</Count 3>>");
}

TEST(PdfDictionary, LooksUpAndResolvesValues) {
    TPdfXref xref;
    TPdfObject* target = xref.AddObject(make<TPdfDictionary>());
    TPdfDictionary d(&xref);
    d.PutItem("Ref", target);
    d.PutItem("Owned", std::unique_ptr<TPdfObject>(target));  // stays the registry's
    EXPECT_EQ(d.ValueByKey("Owned"), target);
    d.PutNumber("N", 4);
    d.PutTextString("Author", "Сканер");
    d.PutText("Plain", "bytes");
    EXPECT_EQ(d.ValueByKey("Ref"), target);
    EXPECT_EQ(d.DictionaryByKey("Ref"), target);
    EXPECT_EQ(d.NumberByKey("N")->Value, 4);
    // The typed lookups return null both for a missing key and for a value of another type.
    EXPECT_EQ(d.NameByKey("N"), nullptr);  // not a name
    EXPECT_EQ(d.ValueByKey("Missing"), nullptr);
    // Text comes back as the original UTF-8 although Author is written as UTF-16; a value that is
    // not text reads as an empty string.
    EXPECT_EQ(d.TextValueByKey("Author"), "Сканер");
    EXPECT_EQ(d.TextValueByKey("Plain"), "bytes");
    EXPECT_EQ(d.TextValueByKey("N"), "");

    TPdfNumber owned(1);
    // A direct object by plain pointer is an invalid operation, a null one an invalid value.
    EXPECT_THROW(d.PutItem("X", &owned), EPdfInvalidOperation);
    EXPECT_THROW(d.PutItem("X", static_cast<TPdfObject*>(nullptr)), EPdfInvalidValue);
    TPdfDictionary unresolved;
    unresolved.PutItem("Ref", make<TPdfVirtualObject>(1));
    EXPECT_EQ(unresolved.ValueByKey("Ref"), nullptr);
}

// The streams passed here are unregistered, so the result is the whole body and not a reference.
std::string streamWith(TPdfStream& stream, const std::string& data) {
    stream.ContentWriter().WriteText(data);
    return valueOf(stream);
}

TEST(PdfStream, CompressesFromOneHundredBytesAndPutsTheFilterLast) {
    TPdfStream empty(nullptr);
    EXPECT_EQ(valueOf(empty), "<</Length 0>>\nstream\nendstream");

    // One byte below the limit, so the data is stored as it is and no filter is named.
    const std::string data99(99, 'a');
    TPdfStream small(nullptr);
    EXPECT_EQ(streamWith(small, data99), "<</Length 99>>\nstream\n" + data99 + "endstream");
    EXPECT_EQ(small.FilterName(), "");

    std::string data100;
    for (int i = 0; i < 100; ++i) data100 += char('a' + i % 7);
    TPdfStream large(nullptr);
    // Set before writing, so the output can show the order: Length first, then this entry, then
    // Filter.
    large.Dictionary().PutName("Type", "X");
    const std::string text = streamWith(large, data100);
    const std::string head = "<</Length ";
    ASSERT_EQ(text.compare(0, head.size(), head), 0);
    const std::size_t end = text.find("/Filter/FlateDecode>>\nstream\n");
    ASSERT_NE(end, std::string::npos);
    EXPECT_NE(text.find("/Type/X/Filter"), std::string::npos);
    // stoi stops at the slash after the digits. Length counts the compressed bytes, and endstream
    // follows them without a line break.
    const int length = std::stoi(text.substr(head.size()));
    const std::size_t start = end + std::string("/Filter/FlateDecode>>\nstream\n").size();
    const std::string compressed = text.substr(start, length);
    EXPECT_EQ(text.substr(start + length), "endstream");
    // Level 7 and a 32 KiB window give this zlib header.
    EXPECT_EQ(uint8_t(compressed[0]), 0x78);
    EXPECT_EQ(uint8_t(compressed[1]), 0xDA);
    EXPECT_EQ(inflated(compressed), data100);
    EXPECT_EQ(large.ContentStream().Size(), 0) << "the data is released once written";
}

TEST(PdfStream, KeepsOtherFiltersAndHonoursTheDocumentSetting) {
    TPdfStream jpeg(nullptr);
    // A stream that already names a filter is not compressed again, although 300 bytes are above
    // the limit.
    jpeg.SetFilterName("DCTDecode");
    const std::string data(300, 'j');
    EXPECT_EQ(streamWith(jpeg, data),
              "<</Length 300/Filter/DCTDecode>>\nstream\n" + data + "endstream");

    TPdfDocument document;
    document.CompressStreams = false;
    TPdfStream plain(&document);
    EXPECT_EQ(streamWith(plain, data), "<</Length 300>>\nstream\n" + data + "endstream");

    TPdfDictionary merged;
    // Entries of the merged dictionary are written after the stream's own, as if they belonged to
    // it.
    merged.PutNumber("Size", 7);
    TPdfStream withMerged(nullptr);
    withMerged.SetMergedDictionary(&merged);
    EXPECT_EQ(streamWith(withMerged, "ab"), "<</Length 2/Size 7>>\nstream\nabendstream");
}

TEST(PdfStream, LargeDataCompressesInSeveralOutputSteps) {
    std::string data;
    uint32_t seed = 1;
    for (int i = 0; i < 300000; ++i) {
        // Unsigned arithmetic wraps at 32 bits, and the fixed start value repeats the same data on
        // each run. Taking the top byte gives data that hardly shrinks, which keeps the result
        // above 64 KiB.
        seed = seed * 1103515245 + 12345;
        data += char(seed >> 24);
    }
    TPdfStream stream(nullptr);
    const std::string text = streamWith(stream, data);
    // Both tens are text lengths: ">>\nstream\n" here and "<</Length " on the next line.
    const std::size_t start = text.find(">>\nstream\n") + 10;
    const int length = std::stoi(text.substr(10));
    EXPECT_GT(length, 64 * 1024);
    EXPECT_EQ(inflated(text.substr(start, length)), data);
}

TEST(PdfErrors, DeflateFailureNamesTheCode) {
    // The zlib code appears in the message with its sign.
    EXPECT_STREQ(EPdfDeflateError(-2).what(), "Error -2 during zip/deflate process");
}

}  // namespace
