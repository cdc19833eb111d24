/*
 * Checks how a file name pattern becomes a name: the date and time go in first, the page number
 * after them, and NamePatternFault reports a field it does not know. One fixed moment stands in
 * for the clock, so the expected names never change.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "app/file_naming.h"
#include "app/name_pattern.h"

namespace {

// tm_year counts from 1900 and tm_mon from 0, so this is 4 January 2027, 09:05:07. The one-digit
// values show whether zeros are put in front.
std::tm aMorning() {
    std::tm when{};
    when.tm_year = 2027 - 1900;
    when.tm_mon = 0;
    when.tm_mday = 4;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 7;
    return when;
}

TEST(NamePattern, FieldsAreFilledIn) {
    struct Case {
        const char* pattern;
        unsigned k;
        const char* name;
    };
    const Case cases[] = {
        {"doc", 3, "doc_3"},  // no number field: the window's automatic name
        {"scan_{n}", 12, "scan_12"},
        {"scan_{n:04}", 7, "scan_0007"},
        {"scan_{n:02}", 123, "scan_123"},  // the digits are the least, not a cut
        {"{date}_{time}", 1, "2027-01-04_09-05-07_1"},
        {"{n}-{date}-{n:03}", 5, "5-2027-01-04-005"},
        {"счёт {date} №{n}", 2, "счёт 2027-01-04 №2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_FALSE(NamePatternFault(c.pattern));
        EXPECT_EQ(NumberedName(WithDateAndTime(c.pattern, aMorning()), c.k), c.name);
    }
    EXPECT_EQ(AutomaticFileName("/scans", "p_{n:03}", 4), "/scans/p_004.jpg");
}

TEST(NamePattern, UnknownFieldsAreNamed) {
    const std::pair<const char*, const char*> cases[] = {
        {"{page}", "{page}"}, {"a_{n:4}", "{n:4}"}, {"a_{n:0}", "{n:0}"},
        {"a_{n", "{n"},       {"{N}", "{N}"},       {"{date}{x}", "{x}"},
    };
    for (const auto& [pattern, field] : cases) {
        const auto fault = NamePatternFault(pattern);
        // Ends the test on an empty result, which the next line would otherwise dereference.
        ASSERT_TRUE(fault) << pattern;
        EXPECT_EQ(fault->field, field);
    }
}

}  // namespace
