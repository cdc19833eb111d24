#include <QTimer>
#include <cstdio>
#include <cstring>

#include "app/main_form.h"
#include "app/main_loop.h"
#include "platform/jpeg/gdiplus.h"
#include "platform/signals/end_signals.h"
#include "platform/ui/application.h"
#include "velorin_version.h"

namespace {

const char* const kUsage =
    "Usage: velorin [--version] [--help] [Qt options]\n"
    "Starts the document scanning window. Scanning from the command line: velorin-scan.\n";

}  // namespace

int main(int argc, char** argv) {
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
    GdiplusStartupLayer();
    int result = 0;
    {
        TApplication application(argc, argv);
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
    EndByCaughtSignal();
    return result;
}
