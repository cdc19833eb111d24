#pragma once
// Where the manager and its sources keep their settings: VelorinConfigDirectory(),
// $XDG_CONFIG_HOME/velorin, else ~/.config/velorin.
#include <string>

#include "platform/system/program_folders.h"

// The directory exists afterwards (created when missing, private); false when it could not be
// made.
bool MakeConfigDirectory();
