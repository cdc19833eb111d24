#pragma once
// Pages that have nowhere to go now: the program is ending on a signal while a scan to files
// still had save dialogs to show for them. They are stored in the page cache under a record
// of their own, so the next start offers them as an ended session's pages and the operator
// saves them from a PDF window.
#include <memory>
#include <string>
#include <vector>

class TBitmap;
class TPageRecord;

class TPagesForNextStart {
public:
    // folder: the page cache; empty for the program's own.
    explicit TPagesForNextStart(const std::string& folder = {});
    // Releases the record's lock and keeps it: the pages are offered at the next start.
    ~TPagesForNextStart();
    TPagesForNextStart(const TPagesForNextStart&) = delete;
    TPagesForNextStart& operator=(const TPagesForNextStart&) = delete;

    // Stores the page after the ones kept before and lists it. Raises the bitmap's or the
    // stream's exception when it cannot.
    void Keep(const TBitmap& page);
    int Count() const { return int(paths_.size()); }

private:
    std::string folder_;
    std::unique_ptr<TPageRecord> record_;
    std::vector<std::string> paths_;
};
