#pragma once
// Image files as the virtual scanner's pages, so that a test or an operator scans a known
// document: "images=a.png,b.jpg" in that order, or a folder's images in file-name order.
#include <string>
#include <string_view>
#include <vector>

#include "dsm/page_generator.h"

// The files the list names, a folder standing for its image files (.png, .jpg, .jpeg, .bmp,
// .tif, .tiff, .pgm, .ppm; letter case ignored) sorted by name; empty when an entry is neither
// a file nor such a folder.
std::vector<std::string> ImagePageFiles(std::string_view list);

// Page pageNumber (from 1) of format.images as a packed DIB: 8-bit grey when the file is grey,
// else 24-bit colour; null when the file cannot be read.
HGLOBAL MakeImagePage(const TPageFormat& format, int pageNumber);
