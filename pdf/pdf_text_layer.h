#pragma once
// The recognised words of a page as invisible text over its image, so that readers search,
// select and copy what the picture shows. The words are shown in a Type 3 font of our own
// whose glyphs draw nothing, with a ToUnicode map for every code: valid PDF 1.3, nothing
// embedded, nothing for a reader to substitute, and the text comes out as Unicode.
#include <string>
#include <vector>

class TPdfDocument;

// One word in the pixels of the page's image, rows counted from the top.
struct TPdfWord {
    std::string text;  // UTF-8
    int left = 0, top = 0, right = 0, bottom = 0;
    // The word's line, so that the words of a line share one baseline and size.
    int lineTop = 0, lineBottom = 0;
    bool endsLine = false;
    float confidence = 0;  // 0 to 100, as the engine gives it
};

// Appends the words, in reading order, to the current page's content as text in render mode 3
// over an image of imageWidth x imageHeight pixels stretched over the whole page. No words,
// nothing written.
void DrawInvisibleWords(TPdfDocument& document, const std::vector<TPdfWord>& words, int imageWidth,
                        int imageHeight);
