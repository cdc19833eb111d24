#include "platform/ui/application.h"

#include <QDir>
#include <QFontDatabase>
#include <stdexcept>

#include "platform/ui/dialogs.h"

namespace {
const char* const kDesignFontFolder = "/usr/share/wine/fonts";
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void TApplication::LoadDesignFont() {
    const QDir folder(QString::fromLatin1(kDesignFontFolder));
    const QStringList files =
        folder.entryList({QStringLiteral("tahoma*.ttf")}, QDir::Files, QDir::Name);
    for (const QString& file : files) QFontDatabase::addApplicationFont(folder.filePath(file));
}

void TApplication::SetTitle(const QString& title) {
    setApplicationDisplayName(title);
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
    return false;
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
