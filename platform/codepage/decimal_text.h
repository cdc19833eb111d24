#pragma once
// Whole numbers typed or stored as decimal text (command-line values, environment settings),
// read the same whatever locale the process runs in.
#include <charconv>
#include <optional>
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
