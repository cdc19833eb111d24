/*
 * Sets up what the whole process shares: Russian toolkit texts, the window icon, the title and the
 * optional font. Errors from event handlers end in ShowException by two routes: notify for events
 * Qt delivers, RunHandler for a callable passed in directly.
 */
#include "platform/ui/application.h"

#include <QDir>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>
#include <stdexcept>

#include "platform/ui/dialogs.h"

namespace {
const char* const kDesignFontFolder = "/usr/share/wine/fonts";
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The program speaks Russian whatever the locale, the toolkit's dialogs included.
    auto translator = std::make_unique<QTranslator>();
    // Ownership moves to the member only after both loading and installing succeed, so a non-null
    // toolkitTexts_ means an installed translator. On failure the local pointer frees it and the
    // toolkit keeps its built-in texts.
    if (translator->load(QStringLiteral("qtbase_ru"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        installTranslator(translator.get())) {
        toolkitTexts_ = std::move(translator);
    }
    SetProgramIcon();
}

TApplication::~TApplication() {
    // This body runs before the base destructor, while there is still an application to remove the
    // translator from.
    if (toolkitTexts_) removeTranslator(toolkitTexts_.get());
}

void TApplication::LoadDesignFont() {
    const QDir folder(QString::fromLatin1(kDesignFontFolder));
    const QStringList files =
        folder.entryList({QStringLiteral("tahoma*.ttf")}, QDir::Files, QDir::Name);
    // No matching file means no pass through the loop, so the current font stays.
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
    // After a caught exception the event is reported to Qt as not handled.
    return false;
}

void SetProgramIcon() {
    QIcon icon;
    const QDir sizes(QStringLiteral(":/velorin"));
    // Each subfolder supplies one picture: a folder "48" would add ":/velorin/48/velorin.png".
    for (const QString& size : sizes.entryList(QDir::Dirs))
        icon.addFile(sizes.filePath(size + QStringLiteral("/velorin.png")));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("velorin"));
}

void RunHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(std::runtime_error("Unknown error"));
    }
}
