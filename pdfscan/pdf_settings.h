#pragma once
// The PDF window's own choices, kept in the program's settings file beside the main window's.
// Each is off until the operator turns it on; a setter raises EIniFileException when the
// settings file cannot be written.

// [PdfScan] RecognizeText: whether "Распознать текст" is ticked.
bool RecognizeTextSetting();
void SetRecognizeTextSetting(bool recognize);
// [PdfScan] Deskew: whether scanned pages are turned straight as they come.
bool DeskewSetting();
void SetDeskewSetting(bool deskew);
// [PdfScan] SkipBlank: whether blank scanned pages are left out, and named after the scan.
bool SkipBlankSetting();
void SetSkipBlankSetting(bool skip);
