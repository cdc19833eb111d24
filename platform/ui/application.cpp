/*
 * Stops exceptions at the edge of event handling and sets what the process shows as its own: name,
 * icon, font and locale. notify guards the events the application delivers, RunHandler a single
 * callback; both end in ShowException, whose box takes its caption from the name SetTitle stores.
 * The constructor reads the interface language once for the toolkit's translations, so it must be
 * settled before then, while ProgramLocale asks afresh on each call.
 */
#include "platform/ui/application.h"

#include <QDir>
#include <QFontDatabase>
#include <QIcon>
#include <stdexcept>

#include "platform/language/translations.h"
#include "platform/ui/dialogs.h"

namespace {
const char* const kDesignFontFolder = "/usr/share/wine/fonts";
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The toolkit's dialogs speak the program's language whatever the locale.
    InstallToolkitTranslations(CurrentInterfaceLanguage());
    SetProgramIcon();
}

TApplication::~TApplication() = default;

void TApplication::LoadDesignFont() {
    const QDir folder(QString::fromLatin1(kDesignFontFolder));
    // A missing folder gives an empty list, so nothing is loaded and no error is raised.
    const QStringList files =
        folder.entryList({QStringLiteral("tahoma*.ttf")}, QDir::Files, QDir::Name);
    for (const QString& file : files) QFontDatabase::addApplicationFont(folder.filePath(file));
}

void TApplication::SetTitle(const QString& title) {
    // Not the display name: the toolkit would append that to every window caption.
    setApplicationName(title);
}

QString TApplication::Title() {
    return applicationName();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    // An error in one handler costs that handler only: it is shown and the program goes on.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(std::runtime_error("Unknown error"));
    }
    // Reached only after an exception: the event is reported as not handled.
    return false;
}

void SetProgramIcon() {
    QIcon icon;
    const QDir sizes(QStringLiteral(":/velorin"));
    for (const QString& size : sizes.entryList(QDir::Dirs))
        icon.addFile(sizes.filePath(size + QStringLiteral("/velorin.png")));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("velorin"));
}

QLocale ProgramLocale() {
    if (CurrentInterfaceLanguage() == TInterfaceLanguage::English)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return QLocale(QLocale::Russian, QLocale::Russia);
}

// An empty handler ends in the error box too, since calling it throws std::bad_function_call.
void RunHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(std::runtime_error("Unknown error"));
    }
}
