#pragma once
// The range rule of a spin box, kept free of widgets so the settings model applies the same
// rule as the box: both bounds 0 means no bounds at all.
#include <algorithm>

constexpr bool SpinHasBounds(int minValue, int maxValue) {
    return minValue != 0 || maxValue != 0;
}

constexpr int ClampSpinValue(int value, int minValue, int maxValue) {
    if (!SpinHasBounds(minValue, maxValue)) return value;
    return std::clamp(value, minValue, std::max(minValue, maxValue));
}
