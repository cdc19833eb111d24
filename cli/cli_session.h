#pragma once
#include "cli/options.h"

// Sets up what a scan needs without a screen (an offscreen application, message boxes turned
// into lines on standard error, the JPEG layer), runs the command and tears it down again.
int RunCliSession(int argc, char** argv, const TScanOptions& options);
