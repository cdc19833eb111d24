#pragma once
// What a SANE status means to the operator and to the TWAIN side.
#include <sane/sane.h>

#include <QString>
#include <string>
#include <vector>

#include "dsm/sane/sane_worker_process.h"
#include "twain/twain_records.h"

enum class TSaneStage { Open, Start, Read };

struct TSaneError {
    TW_UINT16 conditionCode = TWCC_SUCCESS;
    QString message;  // plain Russian, for the source's message box
};

TSaneError DescribeSaneStatus(SANE_Status status, TSaneStage stage);
// The device stopped answering and was given up after the operator's timeout.
TSaneError SaneTimeoutError();
// The driver's process ended by itself in the middle of a call.
TSaneError SaneDriverCrashError();
// What the operator is told when the worker was lost: killed after a limit, or crashed.
TSaneError SaneLossError(TSaneLoss loss);
// The settings a device did not take, by the words of TSaneScanPlan::refused.
QString RefusedSettingsText(const std::vector<std::string>& refused);
