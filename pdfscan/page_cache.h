#pragma once
// The page cache: one 24-bit BMP file per listed page, named by a decimal number, in a folder
// shared by every open PDF window and every program started from the same place. Each name is
// taken exclusively, so a page belongs to the one window that stored it. Scanned documents are
// private: the folder is made 0700 and each page 0600. Folders here end with the delimiter.
#include <string>
#include <vector>

class TBitmap;

// The window's cache: the folder "cash/" beside the executable, or for an installed program
// in the user's cache folder, $XDG_CACHE_HOME/velorin/cash/.
std::string DefaultCacheFolder();

// Creates the folder when missing (one level, 0700) and takes away the group's and others'
// rights from an existing folder of ours. Failures show when a file is made in it.
void PrepareCacheFolder(const std::string& folder);

// Prepares the folder, takes the first free number from pageCount + 1 upward by creating its
// file exclusively (a name another window or program took meanwhile is passed over, never
// replaced; a link there is never followed) and writes the page there as BMP; the path
// written. Raises the bitmap's or the stream's exception when the page cannot be written; the
// partly written file is removed again.
std::string StorePageInCache(const TBitmap& page, const std::string& folder, int pageCount);

// Writes the page into a new side file beside its cache file (created exclusively, never
// through a link) that then replaces the page, so a failed write (a full disk) leaves the
// former page whole. Raises as StorePageInCache does, and when the page's name no longer
// holds a regular file: a page deleted meanwhile is not brought back.
void RewriteCacheFile(const TBitmap& page, const std::string& path);

// Deletes each file, ignoring failures; nothing else in the folder is touched.
void DeleteCacheFiles(const std::vector<std::string>& paths);

// A page's name in the folder: "<number>.bmp".
bool IsCachePageName(const std::string& name);
// A turned page's side file ("<page>.turn-XXXXXX"), which its writer renames or removes.
bool IsCacheSideFileName(const std::string& name);
// The file holds as many bytes as its BMP header says it does: a page cut off by a kill or a
// power cut while it was written does not, nor does one that was never written at all.
bool CacheFileIsWhole(const std::string& path);

// The folder's own lock (on the folder itself, so no file is made for it). A window holds it
// shared while it changes its files and its record, from a page's file made until the record
// lists it; the start that tidies the folder holds it exclusively, so what it finds listed
// nowhere then belongs to no live window.
class TCacheFolderLock {
public:
    enum class TKind { Shared, Exclusive };
    // Shared waits for the lock; Exclusive tries for a moment and gives up (Held() false),
    // and so does either kind where the file system has no locks.
    TCacheFolderLock(const std::string& folder, TKind kind);
    ~TCacheFolderLock();
    TCacheFolderLock(const TCacheFolderLock&) = delete;
    TCacheFolderLock& operator=(const TCacheFolderLock&) = delete;
    bool Held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};
