#include "pdf/pdf_text_layer.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>

#include "pdf/pdf_document.h"
#include "pdf/pdf_stream.h"
#include "pdf/pdf_text.h"
#include "pdf/pdf_write.h"

namespace {

// One-byte codes 1..255 per font; a page with more distinct characters gets more fonts.
constexpr int kCodesPerFont = 255;
// Every glyph is half an em wide and its box one em high, 0.2 of it below the baseline, so a
// line's height as the font size covers the line's ink; the text matrix stretches each run to
// its word's width.
constexpr int kGlyphWidth = 500;
constexpr double kDescent = 0.2;

// Readers drop a character repeated within a tenth of the size of where it was last drawn (text
// drawn twice to look bold). On a page stretched far off the scan's proportions (a small scan on
// A4) a word's letters come that close; its size is kept at most this many letter advances.
constexpr double kMaxSizePerAdvance = 4;

constexpr char32_t kReplacement = 0xFFFD;

std::u32string decodeUtf8(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = lead < 0x80         ? 1
                     : (lead >> 5) == 6  ? 2
                     : (lead >> 4) == 14 ? 3
                     : (lead >> 3) == 30 ? 4
                                         : 0;
        if (length == 0 || i + std::size_t(length) > text.size()) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((next & 0xC0) != 0x80) valid = false;
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(c);
        i += std::size_t(length);
    }
    return out;
}

void writeHex4(TPdfWrite& w, unsigned value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) w.WriteChar(kDigits[(value >> shift) & 15]);
}

void writeUtf16(TPdfWrite& w, char32_t c) {
    if (c < 0x10000) {
        writeHex4(w, unsigned(c));
        return;
    }
    c -= 0x10000;
    writeHex4(w, unsigned(0xD800 + (c >> 10)));
    writeHex4(w, unsigned(0xDC00 + (c & 0x3FF)));
}

// The characters of one page, each with its font and code, in the order they first appear.
struct TPageCharacters {
    std::map<char32_t, int> index;  // character -> place among the page's characters
    std::u32string ordered;

    int add(char32_t c) {
        auto [at, added] = index.emplace(c, int(ordered.size()));
        if (added) ordered.push_back(c);
        return at->second;
    }
};

std::string fontName(int font) {
    return "VexTxt" + std::to_string(font + 1);
}

void writeToUnicode(TPdfStream& stream, const std::u32string& characters) {
    TPdfWrite& w = stream.ContentWriter();
    w.WriteText(
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<01> <FF>\nendcodespacerange\n");
    // At most 100 entries a block, as CMaps allow.
    for (std::size_t first = 0; first < characters.size(); first += 100) {
        const std::size_t count = std::min<std::size_t>(100, characters.size() - first);
        w.WriteInt(int32_t(count)).WriteText(" beginbfchar\n");
        for (std::size_t k = first; k < first + count; ++k) {
            const unsigned code = unsigned(k + 1);
            w.WriteChar('<');
            static constexpr char kDigits[] = "0123456789ABCDEF";
            w.WriteChar(kDigits[code >> 4]).WriteChar(kDigits[code & 15]);
            w.WriteText("> <");
            writeUtf16(w, characters[k]);
            w.WriteText(">\n");
        }
        w.WriteText("endbfchar\n");
    }
    w.WriteText("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
}

// The fonts of the current page for its characters, entered into the page's /Font.
void addFonts(TPdfDocument& document, const std::u32string& characters) {
    TPdfXref& xref = document.Xref();
    TPdfStream* glyph = xref.Add(std::make_unique<TPdfStream>(&document));
    glyph->ContentWriter().WriteInt(kGlyphWidth).WriteText(" 0 d0\n");
    TPdfDictionary* pageFonts = document.Canvas()->PageFonts();
    for (std::size_t first = 0, font = 0; first < characters.size();
         first += kCodesPerFont, ++font) {
        const std::u32string codes = characters.substr(first, kCodesPerFont);
        const int count = int(codes.size());
        TPdfDictionary* dictionary = xref.Add(std::make_unique<TPdfDictionary>(&xref));
        dictionary->PutName("Type", "Font");
        dictionary->PutName("Subtype", "Type3");
        dictionary->PutItem("FontBBox", std::make_unique<TPdfRawText>(
                                            "[0 -200 " + std::to_string(kGlyphWidth) + " 800]"));
        dictionary->PutItem("FontMatrix", std::make_unique<TPdfRawText>("[0.001 0 0 0.001 0 0]"));
        auto charProcs = std::make_unique<TPdfDictionary>(&xref);
        std::string differences = "<< /Type /Encoding /Differences [1";
        std::string widths = "[";
        for (int code = 1; code <= count; ++code) {
            const std::string glyphName = "g" + std::to_string(code);
            charProcs->PutItem(glyphName, static_cast<TPdfObject*>(glyph));
            differences += " /" + glyphName;
            widths += std::to_string(kGlyphWidth) + (code < count ? " " : "]");
        }
        differences += "] >>";
        dictionary->PutItem("CharProcs", std::move(charProcs));
        dictionary->PutItem("Encoding", std::make_unique<TPdfRawText>(differences));
        dictionary->PutNumber("FirstChar", 1);
        dictionary->PutNumber("LastChar", count);
        dictionary->PutItem("Widths", std::make_unique<TPdfRawText>(widths));
        dictionary->PutItem("Resources", std::make_unique<TPdfRawText>("<< >>"));
        TPdfStream* toUnicode = xref.Add(std::make_unique<TPdfStream>(&document));
        writeToUnicode(*toUnicode, codes);
        dictionary->PutItem("ToUnicode", static_cast<TPdfObject*>(toUnicode));
        pageFonts->PutItem(fontName(int(font)), static_cast<TPdfObject*>(dictionary));
    }
}

// Writes the characters as runs of one font each, stretched evenly over width points from x.
class TRunWriter {
public:
    TRunWriter(TPdfWrite& w, const TPageCharacters& characters) : w_(w), characters_(characters) {}

    void show(const std::u32string& text, double x, double baseline, double size, double width) {
        if (text.empty()) return;
        const double advance = width / double(text.size());
        const double stretch = advance / (size * kGlyphWidth / 1000.0);
        for (std::size_t i = 0; i < text.size();) {
            const int place = characters_.index.at(text[i]);
            const int font = place / kCodesPerFont;
            std::size_t end = i;
            std::string codes;
            while (end < text.size()) {
                const int next = characters_.index.at(text[end]);
                if (next / kCodesPerFont != font) break;
                codes.push_back(char(next % kCodesPerFont + 1));
                ++end;
            }
            if (font != font_) {
                w_.WriteChar('/').WriteEscapedName(fontName(font)).WriteText(" 1 Tf\n");
                font_ = font;
            }
            w_.WriteRealFixed(size * stretch, 3).WriteText("0 0 ").WriteRealFixed(size, 3);
            w_.WriteRealFixed(x + advance * double(i), 3).WriteRealFixed(baseline, 3);
            w_.WriteText("Tm <");
            static constexpr char kDigits[] = "0123456789ABCDEF";
            for (const char c : codes) {
                const auto byte = static_cast<unsigned char>(c);
                w_.WriteChar(kDigits[byte >> 4]).WriteChar(kDigits[byte & 15]);
            }
            w_.WriteText("> Tj\n");
            i = end;
        }
    }

private:
    TPdfWrite& w_;
    const TPageCharacters& characters_;
    int font_ = -1;
};

}  // namespace

void DrawInvisibleWords(TPdfDocument& document, const std::vector<TPdfWord>& words, int imageWidth,
                        int imageHeight) {
    if (words.empty() || imageWidth <= 0 || imageHeight <= 0) return;
    TPdfCanvas& canvas = *document.Canvas();
    TPdfStream* content = canvas.ContentStream();
    if (!content || !canvas.PageFonts()) return;

    std::vector<std::u32string> texts;
    TPageCharacters characters;
    bool spaces = false;
    for (const TPdfWord& word : words) {
        texts.push_back(decodeUtf8(word.text));
        for (const char32_t c : texts.back()) characters.add(c);
        if (!word.endsLine) spaces = true;
    }
    if (spaces) characters.add(U' ');
    if (characters.ordered.empty()) return;
    addFonts(document, characters.ordered);

    const TPdfPage& page = *canvas.GetPage();
    const double scaleX = double(page.PageWidth()) / imageWidth;
    const double scaleY = double(page.PageHeight()) / imageHeight;
    const double pageHeight = page.PageHeight();
    TPdfWrite& w = content->ContentWriter();
    w.WriteText("BT\n3 Tr\n");
    TRunWriter runs(w, characters);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const TPdfWord& word = words[i];
        const int lineTop = std::min(word.lineTop, word.top);
        const int lineBottom = std::max(word.lineBottom, word.bottom);
        const double left = word.left * scaleX;
        const double right = std::max(word.right, word.left + 1) * scaleX;
        const double advance = (right - left) / double(std::max<std::size_t>(1, texts[i].size()));
        const double size =
            std::min(std::max(1, lineBottom - lineTop) * scaleY, kMaxSizePerAdvance * advance);
        const double baseline = pageHeight - lineBottom * scaleY + kDescent * size;
        runs.show(texts[i], left, baseline, size, right - left);
        // A space of its own between the words of a line, over the gap between them, tells
        // every reader where one word ends.
        if (!word.endsLine && i + 1 < words.size()) {
            const double next = words[i + 1].left * scaleX;
            runs.show(U" ", right, baseline, size, std::max(next - right, 0.1 * size));
        }
    }
    w.WriteText("ET\n");
}
