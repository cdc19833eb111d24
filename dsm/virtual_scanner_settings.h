#pragma once
// The virtual scanner's settings: its own INI file, then VELORIN_VIRTUAL_SCANNER for scripted
// runs ("pages=5;mode=gray;cancel=2,4"), whose values win.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dsm/page_generator.h"

struct TVirtualScannerSettings {
    int pages = 3;
    int width = 0;   // pixels; 0: A4 at the resolution
    int height = 0;  // pixels; 0: A4 at the resolution
    int dpi = 150;
    // The paper chosen by an application (ICAP_SUPPORTEDSIZES) when width and height are 0;
    // 0 x 0 is A4.
    double paperWidthMm = 0, paperHeightMm = 0;
    TScanMode mode = TScanMode::Rgb;
    bool same = false;  // every page identical (all are page 1)
    // The feeder scans both sides of each sheet, front then back, when an application asks
    // for it (CAP_DUPLEXENABLED).
    bool duplex = false;
    std::set<int> cancel;   // pages of a batch whose transfer is cancelled
    std::set<int> fail;     // pages of a batch whose transfer fails
    std::set<int> damaged;  // pages of a batch delivered with more rows promised than they hold
    int delayMs = 0;        // time spent making each page, as a slow scanner takes it
    std::string fedLog;     // a file that gets one line for every sheet fed, for scripts to count
    bool dpiSet = false;    // dpi was given, so it holds for image files too
    std::vector<std::string> images;  // image files delivered as the pages, one a page

    int PageWidth() const;
    int PageHeight() const;
    TPageFormat Format() const { return {PageWidth(), PageHeight(), dpi, mode, images, dpiSet}; }
};

// The limits the dialog and both setting sources keep to.
constexpr int kMinPages = 1, kMaxPages = 999;
constexpr int kMinDpi = 10, kMaxDpi = 2400;
constexpr int kMaxPageSide = 20000;
constexpr int kMaxDelayMs = 60000;

// Sets one key (case ignored); false when the key is unknown or the value is not valid, and
// the setting is then left as it was.
enum class TSettingResult { Set, UnknownKey, BadValue };
TSettingResult ApplyVirtualScannerSetting(std::string_view key, std::string_view value,
                                          TVirtualScannerSettings& settings);

// Applies a ";"-separated list of key=value pairs; each entry that was ignored is described
// in the returned list.
std::vector<std::string> ApplyVirtualScannerSettingsText(std::string_view text,
                                                         TVirtualScannerSettings& settings);

std::string VirtualScannerIniPath();

// The INI file, then the environment. Problems with the environment's text are written to
// standard error, once for each text.
TVirtualScannerSettings LoadVirtualScannerSettings();

// Stores what the scanner's window lets the operator choose: resolution, mode, pages. A value
// VELORIN_VIRTUAL_SCANNER sets is stored only when it was changed from the variable's.
bool SaveVirtualScannerSettings(const TVirtualScannerSettings& settings);

const char* ModeName(TScanMode mode);
