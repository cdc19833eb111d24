#pragma once
// Private unnamed files in the user's cache ($XDG_CACHE_HOME/velorin/pages, else
// ~/.cache/velorin/pages): pages and encoded data past their memory budgets go there. The
// folder is made 0700 and never followed through a link; a file has no name from the start
// (O_TMPFILE, else a random name removed at once; mode 0600), so nothing is left behind, even
// after a crash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A new unnamed file below cache (UserCacheHome()); -1 when the folder or the file cannot be
// made. The caller closes it.
int OpenUnnamedFile(const std::string& cache);

// An unnamed file written at its end and read back at any offset, from any thread.
class TUnnamedFile {
public:
    // Null when no file can be made.
    static std::shared_ptr<TUnnamedFile> Open();
    ~TUnnamedFile();
    TUnnamedFile(const TUnnamedFile&) = delete;
    TUnnamedFile& operator=(const TUnnamedFile&) = delete;

    // Appends the bytes; false (and the file as it was to its users) when they cannot all be
    // written, a full disk say.
    bool Append(const void* data, std::size_t size, int64_t* offset);
    // False when the bytes cannot all be read back.
    bool ReadAt(int64_t offset, void* data, std::size_t size) const;
    int64_t Size() const { return size_; }

private:
    explicit TUnnamedFile(int fd) : fd_(fd) {}
    int fd_ = -1;
    int64_t size_ = 0;
};
