#include "pdfscan/scan_report.h"

#include <QString>
#include <optional>

#include "platform/ui/dialogs.h"
#include "twain/acquired_pages.h"

void ShowAcquisitionReport(QWidget* window, const TAcquisitionOutcome& outcome,
                           const std::vector<std::string>& windowLines) {
    if (const std::optional<TAcquisitionReport> report = AcquisitionReport(outcome, windowLines))
        ShowMessageBox(window, QString::fromStdString(report->text), QString(),
                       report->error ? TMsgIcon::Error : TMsgIcon::None);
}
