// The virtual scanner's settings: the text of VELORIN_VIRTUAL_SCANNER and single keys as its
// settings file gives them. Whatever is accepted keeps to the limits the scanner relies on.
// The input is the text, then a key and a value, parted by NUL bytes.
#include <algorithm>
#include <string>

#include "dsm/virtual_scanner_settings.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

void CheckLimits(const TVirtualScannerSettings& s) {
    FUZZ_CHECK(s.pages >= kMinPages && s.pages <= kMaxPages);
    FUZZ_CHECK(s.dpi >= kMinDpi && s.dpi <= kMaxDpi);
    FUZZ_CHECK(s.width >= 0 && s.width <= kMaxPageSide);
    FUZZ_CHECK(s.height >= 0 && s.height <= kMaxPageSide);
    // A4 at the highest resolution is the largest page without a size of its own.
    constexpr int kLargestA4Side = 297 * kMaxDpi / 25 + 1;
    FUZZ_CHECK(s.PageWidth() > 0 && s.PageWidth() <= std::max(kMaxPageSide, kLargestA4Side));
    FUZZ_CHECK(s.PageHeight() > 0 && s.PageHeight() <= std::max(kMaxPageSide, kLargestA4Side));
    FUZZ_CHECK(s.mode == TScanMode::Rgb || s.mode == TScanMode::Gray ||
               s.mode == TScanMode::BlackWhite);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts = SplitFuzzInput(data, size, 3);
    parts.resize(3);

    TVirtualScannerSettings settings;
    ApplyVirtualScannerSettingsText(parts[0], settings);
    CheckLimits(settings);

    const TVirtualScannerSettings before = settings;
    if (ApplyVirtualScannerSetting(parts[1], parts[2], settings) != TSettingResult::Set) {
        // A refused value leaves every setting as it was.
        FUZZ_CHECK(settings.pages == before.pages && settings.dpi == before.dpi &&
                   settings.width == before.width && settings.height == before.height &&
                   settings.mode == before.mode && settings.same == before.same &&
                   settings.cancel == before.cancel && settings.fail == before.fail);
    }
    CheckLimits(settings);
    return 0;
}
