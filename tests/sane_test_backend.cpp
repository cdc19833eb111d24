/*
 * Derives a private SANE configuration from the installed test.conf and selects it through the
 * environment, which SaneTestApplication does on its first call, before constructing the one
 * QApplication it returns to every caller.
 */
#include "tests/sane_test_backend.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

void replaceLine(std::string& text, const std::string& from, const std::string& to) {
    // The newlines on both sides let only a whole line match, so "#br_x 80.0" stays as it is;
    // without a match the text is unchanged.
    const std::string::size_type at = text.find("\n" + from + "\n");
    if (at != std::string::npos) text.replace(at + 1, from.size(), to);
}

}  // namespace

fs::path SaneTestScratch() {
    return ScratchRoot();
}

void EnableSaneTestBackend() {
    const fs::path dir = SaneTestScratch() / "sane.d";
    fs::create_directories(dir);
    std::ofstream(dir / "dll.conf") << "test\n";
    std::ifstream stock("/etc/sane.d/test.conf");
    std::stringstream read;
    read << stock.rdbuf();
    // The added newline lets replaceLine match the very first line too; substr(1) drops it on
    // writing.
    std::string conf = "\n" + read.str();
    // The stock scan area stops at 200 mm; A4 needs 210 x 297.
    replaceLine(conf, "geometry_max 200.0", "geometry_max 300.0");
    replaceLine(conf, "br_x 80.0", "br_x 210.0");
    replaceLine(conf, "br_y 100.0", "br_y 297.0");
    std::ofstream(dir / "test.conf") << conf.substr(1);
    setenv("SANE_CONFIG_DIR", dir.c_str(), 1);
}

QApplication& SaneTestApplication(const char* name) {
    static int argc = 1;
    // QApplication keeps using argc and argv, hence the statics; only the first call's name
    // counts, and it must outlive the application.
    static char* argv[] = {const_cast<char*>(name), nullptr};
    // Never destroyed: sources may still post to it from static destructors at exit.
    static QApplication* instance = [] {
        EnableSaneTestBackend();
        setenv("XDG_CONFIG_HOME", (SaneTestScratch() / "config").c_str(), 1);
        return new QApplication(argc, argv);
    }();
    return *instance;
}
