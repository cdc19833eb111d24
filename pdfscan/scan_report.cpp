#include "pdfscan/scan_report.h"

#include <QString>
#include <optional>

#include "platform/ui/dialogs.h"
#include "twain/acquired_pages.h"

void ShowAcquisitionReport(QWidget* window, const TAcquisitionOutcome& outcome,
                           const std::vector<std::string>& windowLines,
                           const std::vector<std::string>& notes) {
    const std::optional<TAcquisitionReport> report = AcquisitionReport(outcome, windowLines);
    std::string lines = report ? report->text : std::string();
    for (const std::string& note : notes) lines += (lines.empty() ? "" : "\n") + note;
    if (lines.empty()) return;
    const QString text = QString::fromStdString(lines);
    // A refused scan is refused while another one takes its pages, inside that scan's wait for
    // its scanner: a box that waited for its OK there would hold that batch up.
    if (outcome.refused)
        ShowNotice(window, text, QString());
    else if (!report)
        ShowMessageBox(window, text, QString(), TMsgIcon::Information);
    else
        ShowMessageBox(window, text, QString(), report->error ? TMsgIcon::Error : TMsgIcon::None);
}
