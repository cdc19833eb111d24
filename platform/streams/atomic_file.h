#pragma once
// Replacing a file as a whole: the new content goes into a temporary file beside the target,
// which takes the target's name only once it is complete, so a failed or interrupted write
// never leaves half a file behind and the old content survives it.
#include <memory>
#include <string>

#include "platform/streams/streams.h"
#include "platform/streams/temp_file.h"

struct TAtomicFileOptions {
    // A link at the name is itself replaced by the new file; otherwise the file it names is.
    bool replaceLink = false;
    // Where the folder takes no new file, an existing file we may write is rewritten in place.
    // Off where the earlier content must survive a failed write whatever the folder allows.
    bool inPlaceFallback = true;
    // The new file is the owner's alone (0600); otherwise it takes the replaced file's mode,
    // or the umask's for a new name.
    bool privateFile = false;
    // The file is to be committed durably and may be long: it goes to the disk while it is
    // written, so the commit's sync does not start on all of it at the end.
    bool writeOutAsWritten = false;
    // The file takes its name only while no entry has it, so a file made there meanwhile is
    // never replaced: Commit raises EFCreateError (EEXIST) then.
    bool keepExisting = false;
};

class TAtomicFileWriter {
public:
    // Raises EFCreateError naming path when the temporary file cannot be made, or when path
    // names an existing file we may not write (and replacing is asked).
    explicit TAtomicFileWriter(const std::string& path, TAtomicFileOptions options = {});
    ~TAtomicFileWriter();  // removes the temporary file unless committed
    TAtomicFileWriter(const TAtomicFileWriter&) = delete;
    TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

    // Errors of its writes name the target, not the temporary file.
    TStream& Stream() { return *stream_; }
    // Moves the content into place; with durable, it is on disk before the rename and the
    // rename is on disk when this returns (settings, documents). Raises EWriteError (naming
    // path) when that fails; the temporary file is removed then.
    void Commit(bool durable = false);
    // Gives the content name, a name in the target's folder, only while no entry has it:
    // false when one has, and the content waits for another name. Raises as Commit.
    bool CommitAsNew(const std::string& name, bool durable = false);

private:
    void flush(bool durable);
    void committed(const std::string& name, bool durable);

    std::string shownPath_;
    std::string path_;
    bool keepExisting_;
    TTempFile temp_;  // none when the file is rewritten in place
    std::unique_ptr<TFileStream> stream_;
    bool flushed_ = false;
    bool committed_ = false;
};
