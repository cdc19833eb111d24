#pragma once
// Where the PDF save dialog opens and the name it offers: the folder of the last PDF saved in
// this session, else the user's pictures; a name from the day, numbered when it is taken.
#include <string>

// "Скан 2027-01-04.pdf" when no file of that name is in the folder, else "Скан 2027-01-04
// (2).pdf", "(3)" and so on: the first free one. folder may end with the delimiter or not.
std::string SuggestedPdfName(const std::string& folder, int year, int month, int day);

// The folder of the last PDF a window of this process saved, with its trailing delimiter; ""
// before the first save.
const std::string& LastSavedPdfFolder();
void NoteSavedPdf(const std::string& path);
