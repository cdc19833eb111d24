/*
 * Starts the windowed program: it answers or rejects the command line first, then brings up the
 * image layer, the language, the toolkit and the main window, and runs the window's loop. Teardown
 * goes in the opposite order, and the loop's result becomes the exit code.
 */
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "app/main_form.h"
#include "app/main_loop.h"
#include "platform/jpeg/gdiplus.h"
#include "platform/language/translations.h"
#include "platform/signals/end_signals.h"
#include "platform/streams/program_files.h"
#include "platform/ui/application.h"
#include "velorin_version.h"

namespace {

const char* const kUsage =
    "Usage: velorin [--lang ru|en] [--version] [--help] [Qt options]\n"
    "Starts the document scanning window. Scanning from the command line: velorin-scan.\n"
    "--lang picks the interface's language; without it the settings file's [Interface]\n"
    "Language, else the locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) decides.\n";

}  // namespace

int main(int argc, char** argv) {
    const TLanguageArgument language = TakeLanguageArgument(argc, argv);
    // Answered before the window toolkit starts, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("velorin %s\n", kVelorinVersion);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    // Checked after the loop above, so "--lang de --help" still prints the usage and returns 0,
    // while "--lang de" alone returns 2.
    if (language.present && !language.language) {
        std::fprintf(stderr, "velorin: --lang takes ru or en, not \"%s\"\n",
                     language.given.c_str());
        return 2;
    }
    GdiplusStartupLayer();
    // Declared outside the block so that it outlives it. The block's end destroys the form, then
    // the application, both before the image layer shuts down.
    int result = 0;
    {
        SetInterfaceLanguage(StartLanguage(language, ProgramSettingsFile()));
        TApplication application(argc, argv);
        std::string missing;
        // Must precede the form, whose constructor reads its captions through tr(). A failure is
        // only reported on stderr, and the start goes on.
        if (!InstallInterfaceTranslations(CurrentInterfaceLanguage(), &missing))
            std::fprintf(stderr, "velorin: the interface's texts are missing (%s)\n",
                         missing.c_str());
        TApplication::LoadDesignFont();
        application.SetTitle(QStringLiteral("Velorin"));
        TForm1 form;
        form.show();
        // Asked once the main window stands, so the question and the windows it opens have
        // their owner on the screen.
        QTimer::singleShot(0, &form, [&form] {
            form.ShowChosenSource();
            form.OfferUnsavedPages();
        });
        result = RunMainWindow(form);
    }
    GdiplusShutdownLayer();
    // By now the form's destructor has run, and with it the folder dialog's, which stores its
    // folder.
    EndByCaughtSignal();
    return result;
}
