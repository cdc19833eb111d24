#pragma once
// Whole numbers typed or stored as decimal text (command-line values, environment settings),
// read the same whatever locale the process runs in.
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

// The number the whole text spells, with an optional leading "+" or "-" and blanks before it
// allowed, as strtol reads them; empty for anything else, or a value T cannot hold.
template <typename T>
std::optional<T> ParseDecimal(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r')))
        text.remove_prefix(1);
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// A length or size written back as a user types it, whatever the locale: "." before the
// decimals, at most two, none for a whole number (85.6, 216).
inline std::string DecimalText(double value) {
    char text[64];
    const double rounded = std::round(value * 100) / 100;
    const auto [end, error] = std::to_chars(text, text + sizeof text, rounded == 0 ? 0.0 : rounded,
                                            std::chars_format::fixed);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}
