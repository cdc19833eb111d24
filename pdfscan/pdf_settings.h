#pragma once
// The PDF window's own choices, kept in the program's settings file beside the main window's.

// [PdfScan] RecognizeText: whether "Распознать текст" is ticked; off until the operator ticks it.
bool RecognizeTextSetting();
// Raises EIniFileException when the settings file cannot be written.
void SetRecognizeTextSetting(bool recognize);
