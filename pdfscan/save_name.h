#pragma once
// Where the PDF save dialog opens and the name it offers: the folder of the last PDF saved
// (remembered in the settings file, so also in the next run) while it exists, else the user's
// pictures; a name from the day, numbered when it is taken.
#include <string>

// "Скан 2027-01-04.pdf" when no file of that name is in the folder, else "Скан 2027-01-04
// (2).pdf", "(3)" and so on: the first free one. folder may end with the delimiter or not.
std::string SuggestedPdfName(const std::string& folder, int year, int month, int day);

// The folder the save dialog opens in: the last PDF's while it is a folder, else fallback.
std::string PdfSaveFolder(const std::string& fallback);
// Remembers the folder of a PDF just saved (an empty path forgets it). A settings file that
// cannot be written costs only the remembered folder.
void NoteSavedPdf(const std::string& path);
