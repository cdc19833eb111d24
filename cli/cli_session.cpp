#include "cli/cli_session.h"

#include <QApplication>
#include <QByteArray>
#include <cstdio>
#include <cstdlib>

#include "app/settings.h"
#include "cli/messages.h"
#include "cli/scan_command.h"
#include "cli/scanner_settings.h"
#include "cli/terminal.h"
#include "platform/jpeg/gdiplus.h"
#include "platform/language/translations.h"
#include "platform/signals/end_signals.h"
#include "platform/system/velorin_system.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "twain/twain.h"
#include "twain/twain_records.h"

namespace {

bool haveDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The layer's report that the scanner named with --source could not be opened becomes one
// plain line; every other report is shown as a box is (on standard error).
bool reportNoSuchSource(const char*, void* context) {
    const std::string& source = *static_cast<const std::string*>(context);
    if (source.empty() || !NoSuchSourceNoted()) return false;
    SayLine(ScanText::NoSuchScanner(source));
    return true;
}

// There is nobody to click a box: its text goes to standard error and the box counts as
// answered; a file dialog counts as cancelled, so nothing is written to a name nobody chose.
DialogSeam consoleSeam() {
    DialogSeam seam;
    seam.messageBox = [](const MessageBoxRequest& request) {
        const QString caption = request.caption.isEmpty() ? QString() : request.caption + ": ";
        SayLines((caption + request.text).toStdString());
        return IDOK;
    };
    seam.fileDialog = [](const FileDialogRequest&) { return std::optional<QString>(); };
    seam.shellOpen = [](const ShellOpenRequest&) { return false; };
    return seam;
}

// Qt's own chatter about the offscreen platform is of no use on a terminal.
void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg || type == QtCriticalMsg) SayLine(message.toStdString());
}

// The spin boxes clamp what is typed; the tool does the same and says so.
void noteClamped(const char* option, int given, int low, int high) {
    if (given < low || given > high)
        SayLine(ScanText::ClampedValue(option, given, given < low ? low : high, low, high));
}

}  // namespace

int RunCliSession(int argc, char** argv, const TScanOptions& options) {
    if (options.showUi && !haveDisplay()) {
        const QCoreApplication texts(argc, argv);  // carries the catalogue for the line
        InstallInterfaceTranslations(CurrentInterfaceLanguage());
        SayLine(ScanText::ShowUiNeedsDisplay());
        return ExitUsage;
    }
    // Without the scanner's window nothing is shown, so no display is needed at all.
    if (!options.showUi) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietQtMessages);

    QApplication application(argc, argv);
    InstallInterfaceTranslations(CurrentInterfaceLanguage());
    // A signal stops the batch after its page in transfer; the pages before it are written. The
    // notifier wakes a scanner loop waiting for its window (--show-ui); a second signal ends
    // the tool at once.
    const TEndSignalNotifier ending([](int) { TWAIN_RequestStop(); });
    QObject::connect(&ending, &TEndSignalNotifier::Received, [] { PostQuitMessage(0); });
    SetProgramIcon();  // on the scanner's window, with --show-ui
    const DialogSeam seam = consoleSeam();
    SetDialogSeam(&seam);
    TWAIN_SetReportHandler(reportNoSuchSource, const_cast<std::string*>(&options.source));
    GdiplusStartupLayer();

    TWAIN_HideSourceUI(options.showUi ? 0 : 1);
    TWAIN_SetSourceProductName(options.source.c_str());

    noteClamped("--quality", options.quality, QualityMin, QualityMax);
    if (options.percent) noteClamped("--percent", *options.percent, PercentMin, PercentMax);

    PutScannerRequestBeforeEnable(&options.scanner);
    int status = ExitUsage;
    switch (options.command) {
        case TScanCommand::Sources:
            status = RunSources(options.json);
            break;
        case TScanCommand::Files:
            status = RunFilesScan(options);
            break;
        case TScanCommand::Pdf:
            status = RunPdfScan(options);
            break;
        case TScanCommand::Help:
        case TScanCommand::Version:
            break;
    }

    PutScannerRequestBeforeEnable(nullptr);
    GdiplusShutdownLayer();
    TWAIN_SetReportHandler(nullptr, nullptr);
    SetDialogSeam(nullptr);
    return status;
}
