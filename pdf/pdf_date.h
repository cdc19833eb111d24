#pragma once
// Dates as the document keeps them: days since 30 December 1899, the time of day as the
// fraction, local time. 0 stands for "now" where a save takes a date.
#include <stdexcept>
#include <string>
#include <string_view>

using TDateTime = double;

// A date text that cannot be turned back into a date.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raises EConvertError "Invalid argument to date encode" for a field out of range.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond = 0);
struct TDateTimeParts {
    int year, month, day, hour, minute, second, millisecond;
};
TDateTimeParts DecodeDateTime(TDateTime value);
// The current local date and time.
TDateTime LocalNow();

// "D:YYYYMMDDHHmmSS", 16 bytes, no time zone.
std::string PdfDateText(TDateTime value);
// The reverse of PdfDateText; EConvertError "Invalid argument to date encode" for anything
// that is not such a text.
TDateTime ParsePdfDateText(std::string_view text);
// "YYYY-MM-DDTHH:mm:SS".
std::string IsoDateTimeText(TDateTime value);
