#pragma once
// The file a save writes before it takes its name. It has no name where the file system allows
// (O_TMPFILE), so a writer killed leaves nothing behind. Elsewhere it is "target.~XXXXXX"
// beside the target, locked while its writer lives: every new one first removes those of its
// folder that nobody holds, the files of writers that are gone.
// VELORIN_NAMED_TEMP_FILES=1 makes named ones everywhere, as such a file system would.
#include <sys/types.h>

#include <string>

class TTempFile {
public:
    TTempFile() = default;
    ~TTempFile();  // removes the file unless it has taken its name
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    // Makes the file in target's folder with mode: 0, or the system's error.
    int Create(const std::string& target, mode_t mode);
    // Open for reading and writing; it stays open, and locked, until this object goes.
    int Descriptor() const { return fd_; }
    // The file takes name, in its folder, only while no entry has it: 0, EEXIST when one has, or
    // the system's error.
    int TakeName(const std::string& name);
    // The file takes name, replacing what has it: 0 or the system's error.
    int ReplaceName(const std::string& name);

private:
    int fd_ = -1;
    std::string name_;  // the file's own name while it has one ("" unnamed, or once it took its
                        // target's name)
};

// Gives the file from the name to, in the same folder, only while no entry has it: 0, EEXIST
// when one has, or the system's error.
int MoveWithoutReplacing(const std::string& from, const std::string& to);

// True for a name of the form TTempFile gives named files: "<name>.~" and 6 letters or digits.
bool IsTempFileName(const std::string& name);

// Removes the temporary files of folder whose writers are gone: ours that nobody holds locked.
void RemoveAbandonedTempFiles(const std::string& folder);
