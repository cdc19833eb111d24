#include "pdfscan/scan_report.h"

#include <QString>
#include <optional>

#include "platform/ui/dialogs.h"
#include "twain/acquired_pages.h"

void ShowAcquisitionReport(QWidget* window, const TAcquisitionOutcome& outcome,
                           const std::vector<std::string>& windowLines) {
    const std::optional<TAcquisitionReport> report = AcquisitionReport(outcome, windowLines);
    if (!report) return;
    const QString text = QString::fromStdString(report->text);
    // A refused scan is refused while another one takes its pages, inside that scan's wait for
    // its scanner: a box that waited for its OK there would hold that batch up.
    if (outcome.refused)
        ShowNotice(window, text, QString());
    else
        ShowMessageBox(window, text, QString(), report->error ? TMsgIcon::Error : TMsgIcon::None);
}
