/*
 * Checks ParseDecimal against a table of texts: leading blanks and a single sign are accepted,
 * while empty text, anything after the digits and values outside the type give nullopt.
 */
#include "platform/codepage/decimal_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

// The same answers as strtol over the whole text.
TEST(DecimalText, ReadsWholeNumbersAsStrtolDoesOverTheWholeText) {
    struct Case {
        const char* text;
        std::optional<int> value;
    } const cases[] = {
        {"300", 300},
        {"-5", -5},
        {"+7", 7},
        {"  42", 42},
        {"\t9", 9},
        {"0", 0},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"5x", std::nullopt},
        {"5 ", std::nullopt},
        {"+-5", std::nullopt},
        {"1,5", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseDecimal<int>(c.text), c.value) << c.text;
    EXPECT_EQ(ParseDecimal<unsigned long long>("18446744073709551615"), UINT64_MAX);
    // An unsigned type refuses the minus sign, where strtoull would wrap it round to
    // 18446744073709551615.
    EXPECT_EQ(ParseDecimal<unsigned long long>("-1"), std::nullopt);
}
