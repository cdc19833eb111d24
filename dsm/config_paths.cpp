#include "dsm/config_paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

std::string VelorinConfigDirectory() {
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/velorin";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : ".") + "/.config/velorin";
}

bool MakeConfigDirectory() {
    std::error_code error;
    const std::filesystem::path directory(VelorinConfigDirectory());
    std::filesystem::create_directories(directory, error);
    return std::filesystem::is_directory(directory, error);
}
