#pragma once
// The PDF window's own choices, kept in the program's settings file beside the main window's.
// Each switch is off until the operator turns it on; a setter raises EIniFileException when the
// settings file cannot be written.
#include <optional>
#include <string>

// [PdfScan] RecognizeText: whether "Распознать текст" is ticked.
bool RecognizeTextSetting();
void SetRecognizeTextSetting(bool recognize);
// [PdfScan] Deskew: whether scanned pages are turned straight as they come.
bool DeskewSetting();
void SetDeskewSetting(bool deskew);
// [PdfScan] SkipBlank: whether blank scanned pages are left out, and named after the scan.
bool SkipBlankSetting();
void SetSkipBlankSetting(bool skip);

// [PdfScan] LastFolder: the folder of the last PDF saved, with its trailing delimiter; "" before
// the first save.
std::string LastPdfFolderSetting();
// Raises EIniFileException when the settings file cannot be written.
void SetLastPdfFolderSetting(const std::string& folder);

// Where the operator last left a PDF window: its frame's top-left corner and its client size.
struct TPdfWindowPlace {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const TPdfWindowPlace&) const = default;
};
// [PdfScan] WindowLeft, WindowTop, WindowWidth, WindowHeight; nothing until a window was closed,
// or when a size is not above 0.
std::optional<TPdfWindowPlace> PdfWindowPlaceSetting();
// Raises EIniFileException when the settings file cannot be written.
void SetPdfWindowPlaceSetting(const TPdfWindowPlace& place);
