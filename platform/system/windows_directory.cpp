#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "platform/system/windows.h"

std::string GetWindowsDirectory() {
    std::string directory;
    if (const char* windir = getenv("WINDIR"); windir && *windir) {
        directory = windir;
    } else {
        // Beside this library, wherever the build or the install put it: a fresh build finds
        // its manager without any setting.
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&GetWindowsDirectory), &info) && info.dli_fname) {
            std::string library = info.dli_fname;
            char resolved[PATH_MAX];
            if (realpath(library.c_str(), resolved)) library = resolved;
            const auto slash = library.rfind('/');
            directory = (slash == std::string::npos ? std::string(".") : library.substr(0, slash)) +
                        "/windows";
        } else {
            directory = "windows";
        }
    }
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    return directory;
}
