#pragma once
// The page routine's account of a scan, shown in one box owned by the window that scanned: the
// main window and the PDF window show their scans' alike.
#include <string>
#include <vector>

class QWidget;
struct TAcquisitionOutcome;

// Nothing when there is nothing to say; windowLines follow the routine's own lines, then notes
// of what went as the operator asked (in an information box when nothing else is said). A
// refused scan's box does not wait for its OK: the scan that runs meanwhile goes on.
void ShowAcquisitionReport(QWidget* window, const TAcquisitionOutcome& outcome,
                           const std::vector<std::string>& windowLines = {},
                           const std::vector<std::string>& notes = {});
