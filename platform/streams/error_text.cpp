/*
 * Builds the sentences shown to the user when a file operation fails, from an action, a path and
 * an errno value. FileErrorText picks a sentence by action, puts the quoted name from
 * ShownFileName into it and appends the reason from SystemErrorText. All texts are looked up in
 * the "Files" translation context at the time of the call, so they follow the translators
 * installed then.
 */
#include "platform/streams/error_text.h"
#include "platform/codepage/shown_text.h"

#include <QCoreApplication>
#include <cerrno>

namespace {
// QT_TRANSLATE_NOOP only marks a literal for extraction and returns it unchanged; the lookup
// happens here. With no translation found, the Russian source text comes back.
std::string shown(const char* text) {
    return QCoreApplication::translate("Files", text).toStdString();
}
}  // namespace

std::string SystemErrorText(int error) {
    switch (error) {
        case 0:
            return {};
        case ENOSPC:
            return shown(QT_TRANSLATE_NOOP("Files", "нет места на диске"));
        case EDQUOT:
            return shown(QT_TRANSLATE_NOOP("Files", "превышена дисковая квота"));
        case EACCES:
        case EPERM:
            return shown(QT_TRANSLATE_NOOP("Files", "нет доступа к файлу"));
        case EROFS:
            return shown(QT_TRANSLATE_NOOP("Files", "диск доступен только для чтения"));
        case ENOENT:
        case ENOTDIR:
            return shown(QT_TRANSLATE_NOOP("Files", "папка для файла не найдена"));
        case EISDIR:
            return shown(QT_TRANSLATE_NOOP("Files", "под этим именем уже есть папка"));
        case ENAMETOOLONG:
            return shown(QT_TRANSLATE_NOOP("Files", "слишком длинное имя файла"));
        case EFBIG:
            return shown(QT_TRANSLATE_NOOP("Files", "файл слишком велик"));
        case EIO:
            return shown(QT_TRANSLATE_NOOP("Files", "ошибка ввода-вывода"));
        // The error a non-blocking flock gives when another holder has the lock. On Linux EAGAIN
        // has the same value, so a case of its own would not compile.
        case EWOULDBLOCK:
            return shown(QT_TRANSLATE_NOOP("Files", "файл занят другой программой"));
        case EBUSY:
        case ETXTBSY:
            return shown(QT_TRANSLATE_NOOP("Files", "файл занят"));
        case EMFILE:
        case ENFILE:
            return shown(QT_TRANSLATE_NOOP("Files", "открыто слишком много файлов"));
        case ENOMEM:
            return shown(QT_TRANSLATE_NOOP("Files", "недостаточно памяти"));
        case ELOOP:
            return shown(QT_TRANSLATE_NOOP("Files", "слишком много символических ссылок в пути"));
        case EINVAL:
            return shown(QT_TRANSLATE_NOOP("Files", "недопустимое значение"));
        case EEXIST:
            return shown(QT_TRANSLATE_NOOP("Files", "файл уже существует"));
        // Shares the switch with the errno values, so it must differ from every one listed above.
        case kNotRegularFileError:
            return shown(QT_TRANSLATE_NOOP("Files", "это не обычный файл"));
        // Other codes keep their number in the text, so 71 reads "системная ошибка 71".
        default:
            return QCoreApplication::translate("Files", "системная ошибка %1")
                .arg(error)
                .toStdString();
    }
}

// Control characters are escaped before the name goes into the message, so a line break in a file
// name cannot split it. The quotation marks are part of the translated text and can differ by
// language.
std::string ShownFileName(const std::string& path) {
    return QCoreApplication::translate("Files", "«%1»")
        .arg(QString::fromStdString(EscapeControlCharacters(path)))
        .toStdString();
}

std::string FileErrorText(TFileAction action, const std::string& path, int error) {
    // The write sentence is the starting value, so the Write case has nothing to set.
    const char* sentence = QT_TRANSLATE_NOOP("Files", "Не удалось записать файл %1");
    switch (action) {
        case TFileAction::Create:
            sentence = QT_TRANSLATE_NOOP("Files", "Не удалось создать файл %1");
            break;
        case TFileAction::Open:
            sentence = QT_TRANSLATE_NOOP("Files", "Не удалось открыть файл %1");
            break;
        case TFileAction::Read:
            sentence = QT_TRANSLATE_NOOP("Files", "Не удалось прочитать файл %1");
            break;
        case TFileAction::Write:
            break;
    }
    // There is one arg call, and arg does not rescan what it inserts, so a file name containing
    // "%1" stays as it is.
    std::string text = QCoreApplication::translate("Files", sentence)
                           .arg(QString::fromStdString(ShownFileName(path)))
                           .toStdString();
    // Create with "/tmp/a" and ENOSPC gives "Не удалось создать файл «/tmp/a»: нет места на
    // диске."; with error 0 the colon and the reason are left out and the full stop follows the
    // name.
    if (error != 0) text += ": " + SystemErrorText(error);
    return text + ".";
}
