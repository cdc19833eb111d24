// Control characters in shown text: found and escaped, with UTF-8 letters left whole.
#include <gtest/gtest.h>

#include <string>

#include "platform/codepage/shown_text.h"

namespace {

TEST(ShownText, EscapesEveryControlCharacterAndNothingElse) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"Договор №5 Д", "Договор №5 Д"},  // "Д" ends in 0x94, a continuation byte
        {"a\nb\r\tc", "a\\nb\\r\\tc"},
        {"\x1B[31mred", "\\x1B[31mred"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"del\x7F", "del\\x7F"},
        {"csi\xC2\x9B"
         "2J",
         "csi\\u009B2J"},
        {"nbsp\xC2\xA0", "nbsp\xC2\xA0"},
        {"lone\x9B", "lone\x9B"},
        {"cut\xC2", "cut\xC2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeControlCharacters(c.text), c.shown) << c.shown;
        EXPECT_EQ(HasControlCharacters(c.text), c.shown != c.text) << c.shown;
    }
}

}  // namespace
