/*
 * Makes the configuration directory by passing its path to MakePrivateFolders.
 */
#include "dsm/config_paths.h"

bool MakeConfigDirectory() {
    return MakePrivateFolders(VelorinConfigDirectory());
}
