#pragma once
// Where the manager and its sources keep their settings: $XDG_CONFIG_HOME/velorin, else
// ~/.config/velorin.
#include <string>

std::string VelorinConfigDirectory();
// The directory exists afterwards (created when missing); false when it could not be made.
bool MakeConfigDirectory();
