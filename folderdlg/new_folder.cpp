#include "folderdlg/new_folder.h"

#include <QCoreApplication>

#include "platform/streams/files.h"

QString CreateNewFolder(const QString& parent) {
    const QString base = QCoreApplication::translate("TOFDFRM", "Новая папка");
    const std::string folder = IncludeTrailingPathDelimiter(parent.toStdString());
    // Bounded, so that a folder that refuses every name does not loop for ever.
    for (int number = 1; number <= 10000; ++number) {
        const QString name = number == 1 ? base : QStringLiteral("%1 (%2)").arg(base).arg(number);
        const std::string path = folder + name.toStdString();
        if (EntryExists(path)) continue;
        if (CreateDir(path)) return QString::fromStdString(path);
        // Someone else took the name in between: try the next one; anything else is final.
        if (!EntryExists(path)) break;
    }
    throw ENewFolderError(
        QCoreApplication::translate("TOFDFRM", "Не удалось создать папку в \"%1\"")
            .arg(parent)
            .toStdString());
}
