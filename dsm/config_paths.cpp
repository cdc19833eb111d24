#include "dsm/config_paths.h"

#include <filesystem>
#include <system_error>

bool MakeConfigDirectory() {
    std::error_code error;
    const std::filesystem::path directory(VelorinConfigDirectory());
    std::filesystem::create_directories(directory, error);
    return std::filesystem::is_directory(directory, error);
}
