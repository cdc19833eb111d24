/*
 * Converts between calendar fields, a day count held as a double, and two text forms. Calendar
 * arithmetic uses whole days from 1970, which kEpochDays shifts to the 1899 epoch. Field ranges
 * are checked in EncodeDateTime, through which LocalNow and ParsePdfDateText build their values;
 * the text writers start from DecodeDateTime.
 */
#include "pdf/pdf_date.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr int64_t kMsPerDay = 86400000;
const char kInvalidDate[] = "Invalid argument to date encode";

// Days from 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last. 1 March has doy 0 and 29 February has doy 365.
    y -= m <= 2;
    // The division is made to round down for negative years: -1 gives (-1 - 399) / 400 = -1 and
    // yoe 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil. Day 0 gives era 4, yoe 369, doy 306 and mp 10, which is 1 January
// 1970.
void civilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

const int64_t kEpochDays = daysFromCivil(1899, 12, 30);

bool isLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

}  // namespace

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59 || millisecond < 0 || millisecond > 999)
        throw EConvertError(kInvalidDate);
    // 29 December 1899 at 06:00 is day -1 with time 0.25 and is stored as -1.25.
    const double days = static_cast<double>(daysFromCivil(year, month, day) - kEpochDays);
    const double time =
        (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / kMsPerDay;
    // Before the epoch the time of day still counts forward from midnight.
    return days >= 0 ? days + time : days - time;
}

TDateTimeParts DecodeDateTime(TDateTime value) {
    // Truncation toward zero undoes that storage: -1.25 splits into day -1 and, by the absolute
    // value, 0.25 of a day.
    double whole = std::trunc(value);
    int64_t ms = std::llround(std::fabs(value - whole) * kMsPerDay);
    // Rounding to milliseconds can reach a full day, which would decode as hour 24. 1.9999999999
    // rounds to 86400000 ms and becomes day 2 at 00:00.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        whole += value >= 0 ? 1 : -1;
    }
    TDateTimeParts parts{};
    civilFromDays(static_cast<int64_t>(whole) + kEpochDays, parts.year, parts.month, parts.day);
    parts.hour = static_cast<int>(ms / 3600000);
    parts.minute = static_cast<int>(ms / 60000 % 60);
    parts.second = static_cast<int>(ms / 1000 % 60);
    parts.millisecond = static_cast<int>(ms % 1000);
    return parts;
}

TDateTime LocalNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // tm_sec can be 60 in a leap second, which EncodeDateTime would reject, so it is cut to 59.
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                          static_cast<int>(now.tv_nsec / 1000000));
}

// Milliseconds are dropped, and a year past 9999 keeps only its last four digits.
std::string PdfDateText(TDateTime value) {
    const TDateTimeParts p = DecodeDateTime(value);
    char text[32];
    std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", p.year % 10000, p.month, p.day,
                  p.hour, p.minute, p.second);
    return text;
}

TDateTime ParsePdfDateText(std::string_view text) {
    if (text.size() != 16 || text[0] != 'D' || text[1] != ':') throw EConvertError(kInvalidDate);
    // Digits are checked here, ranges in EncodeDateTime: D:20230229000000 passes this loop and
    // fails there, as 2023 has no 29 February.
    for (std::size_t i = 2; i < 16; ++i)
        if (text[i] < '0' || text[i] > '9') throw EConvertError(kInvalidDate);
    auto field = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    return EncodeDateTime(field(2, 4), field(6, 2), field(8, 2), field(10, 2), field(12, 2),
                          field(14, 2));
}

std::string IsoDateTimeText(TDateTime value) {
    const TDateTimeParts p = DecodeDateTime(value);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", p.year % 10000, p.month,
                  p.day, p.hour, p.minute, p.second);
    return text;
}
