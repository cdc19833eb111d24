#pragma once
// The PDF window's own choices, kept in the program's settings file beside the main window's.
#include <string>

// [PdfScan] RecognizeText: whether "Распознать текст" is ticked; off until the operator ticks it.
bool RecognizeTextSetting();
// Raises EIniFileException when the settings file cannot be written.
void SetRecognizeTextSetting(bool recognize);

// [PdfScan] LastFolder: the folder of the last PDF saved, with its trailing delimiter; "" before
// the first save.
std::string LastPdfFolderSetting();
// Raises EIniFileException when the settings file cannot be written.
void SetLastPdfFolderSetting(const std::string& folder);
