#pragma once
// The file a document writes while its pages are still being added (SaveToFileAheadBegin):
// the document's own record, complete wherever the document is made or ended.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pdf/pdf_document.h"
#include "pdf/pdf_file_target.h"
#include "platform/streams/atomic_file.h"

struct TPdfDocument::TAheadFile {
    std::string fileName;
    std::optional<TReplacedFileLock> held;
    bool began = false;                       // objects are being written ahead
    std::unique_ptr<TAtomicFileWriter> file;  // none when it could not be made or a write failed
    int64_t headRoom = 0;                     // bytes left for the head at the start of the file
    int firstBody = 0;                        // the first object after the head
    int written = 0;      // the objects below this one are written, or are the head's
    int64_t bodyEnd = 0;  // where the written objects end
};
