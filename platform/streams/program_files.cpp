/*
 * Chooses each path by whether InstalledDataFolder() yields a folder, asked anew on every call;
 * without one, paths derive from the executable.
 */
#include "platform/streams/program_files.h"

#include "platform/streams/files.h"
#include "platform/system/program_folders.h"

std::string ProgramSettingsFile() {
    if (InstalledDataFolder()) {
        MakePrivateFolders(VelorinConfigDirectory());
        return VelorinConfigDirectory() + PathDelim + "velorin.ini";
    }
    return ChangeFileExt(ExecutableFilePath(), ".ini");
}

std::string ProgramHelpFile(const std::string& name) {
    // No delimiter is added here, so the data folder must already end in one.
    if (const auto data = InstalledDataFolder()) return *data + name;
    return ExecutableFolder() + name;
}

std::string ProgramTranslationsFolder() {
    if (const auto data = InstalledDataFolder()) return *data + "translations/";
    return ExecutableFolder() + "translations/";
}
