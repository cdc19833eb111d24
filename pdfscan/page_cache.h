#pragma once
// The page cache: one 24-bit BMP file per listed page, named by a decimal number, in a folder
// shared by every open PDF window. Folders here end with the path delimiter.
#include <string>
#include <vector>

class TBitmap;

// The window's cache: the folder "cash/" beside the executable, or for an installed program
// in the user's cache folder, $XDG_CACHE_HOME/velorin/cash/.
std::string DefaultCacheFolder();

// The first free file name from pageCount + 1 upward: a new page never overwrites a file,
// whether it is this window's, another window's or left from an earlier run.
std::string NextCacheFilePath(const std::string& folder, int pageCount);

// Creates the folder when missing (one level), picks the next free name and writes the page
// there as BMP; the path written. Raises the bitmap's or the stream's exception when the page
// cannot be written; a partly written file is removed again.
std::string StorePageInCache(const TBitmap& page, const std::string& folder, int pageCount);

// Writes the page over its cache file through a side file that then replaces it, so a failed
// write (a full disk) leaves the former page whole. Raises as StorePageInCache does.
void RewriteCacheFile(const TBitmap& page, const std::string& path);

// Deletes each file, ignoring failures; nothing else in the folder is touched.
void DeleteCacheFiles(const std::vector<std::string>& paths);
