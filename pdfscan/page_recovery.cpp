/*
 * Turns the records left by ended sessions into open PDF windows, or deletes them, as the user
 * answers. Tidying the folder comes first and yields the sessions with their locks held, so no
 * other program can offer the same pages while the questions stand. One question covers all the
 * sessions, and a yes then opens them one by one. An old record goes only after its window has
 * been given the pages, so a stop in between still leaves them listed.
 */
#include "pdfscan/page_recovery.h"

#include <exception>

#include "pdfscan/page_cache.h"
#include "pdfscan/page_messages.h"
#include "pdfscan/page_record.h"
#include "pdfscan/pdf_frm.h"
#include "platform/streams/files.h"
#include "platform/ui/dialogs.h"

namespace {

QString qs(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

}  // namespace

std::vector<TPdfFrm*> OfferAbandonedPages(QWidget* owner, const std::function<int()>& jpegQuality,
                                          const std::string& cacheFolder) {
    const std::string folder =
        cacheFolder.empty() ? DefaultCacheFolder() : IncludeTrailingPathDelimiter(cacheFolder);
    TCacheFindings findings = TidyCacheFolder(folder);
    std::vector<TAbandonedPages>& sessions = findings.sessions;
    int count = 0;
    for (const TAbandonedPages& session : sessions) count += int(session.pages.size());
    const std::string damaged = DamagedAbandonedPagesText(findings.cutOff, findings.missing);
    std::vector<TPdfFrm*> opened;
    // Damage is reported even with no page to offer, as the cut-off files are already removed by
    // now.
    if (count == 0) {
        if (!damaged.empty()) ShowMessageBox(owner, qs(damaged), QString(), TMsgIcon::Warning);
        return opened;
    }

    const std::string question = AbandonedPagesQuestion(count);
    if (!AskYesNo(owner, qs(damaged.empty() ? question : damaged + "\n" + question), QString())) {
        // The default is No, so a stray Enter keeps the pages.
        const bool remove =
            AskYesNo(owner, qs(DeleteAbandonedPagesQuestion(count)), QString(), TDefaultAnswer::No);
        // Kept ones are released with their locks and offered at the next start.
        if (remove)
            for (TAbandonedPages& session : sessions) RemoveAbandonedRecord(session, true);
        return opened;
    }
    for (TAbandonedPages& session : sessions) {
        auto* window = new TPdfFrm(owner, jpegQuality, folder);
        std::vector<int> unreadable;
        std::vector<std::string> unread;
        for (std::size_t i = 0; i < session.pages.size(); ++i) {
            try {
                window->AddCachedPage(session.pages[i], i < session.quarterTurns.size()
                                                            ? session.quarterTurns[i]
                                                            : 0);
            } catch (const std::exception&) {
                // Numbered from 1 for the message: index 0 is reported as page 1.
                unreadable.push_back(int(i) + 1);
                unread.push_back(session.pages[i]);
            }
        }
        // The window's own record lists the pages now; the ended session's goes, and with it
        // the files no window could open.
        DeleteCacheFiles(unread);
        // The page files stay, since the new window uses them.
        RemoveAbandonedRecord(session, false);
        QWidget* shownOver = owner;
        if (window->PageCount() > 0) {
            window->show();
            opened.push_back(window);
            // The message needs a living parent: the new window if it is shown, otherwise the
            // owner, because an empty window is deleted.
            shownOver = window;
        } else {
            delete window;  // not shown yet: nothing in it to keep
        }
        if (!unreadable.empty()) {
            ShowMessageBox(shownOver, qs(UnreadableAbandonedPagesMessage(unreadable)), QString(),
                           TMsgIcon::Warning);
        }
    }
    return opened;
}
