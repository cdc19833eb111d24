#pragma once
// Replacing a file as a whole: the new content goes into a temporary file beside the target,
// which takes the target's name only once it is complete, so a failed or interrupted write
// never leaves half a file behind and the old content survives it.
#include <memory>
#include <string>

#include "platform/streams/streams.h"

class TAtomicFileWriter {
public:
    // Raises EFCreateError naming path when the temporary file cannot be made, or when path
    // names an existing file we may not write.
    explicit TAtomicFileWriter(const std::string& path);
    ~TAtomicFileWriter();  // removes the temporary file unless committed
    TAtomicFileWriter(const TAtomicFileWriter&) = delete;
    TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

    // Errors of its writes name the target, not the temporary file.
    TStream& Stream() { return named_; }
    // Moves the content into place; with durable, it is on disk before the rename (settings).
    // Raises EWriteError (naming path) when that fails.
    void Commit(bool durable = false);

private:
    class NamedStream : public TStream {
    public:
        explicit NamedStream(TAtomicFileWriter& owner) : owner_(owner) {}
        int64_t Read(void* buffer, int64_t count) override;
        int64_t Write(const void* buffer, int64_t count) override;
        int64_t Seek(int64_t offset, TSeekOrigin origin) override;

    private:
        TAtomicFileWriter& owner_;
    };

    std::string shownPath_;
    NamedStream named_{*this};
    std::string path_;
    std::string tempPath_;
    std::unique_ptr<TFileStream> stream_;
    bool committed_ = false;
};
