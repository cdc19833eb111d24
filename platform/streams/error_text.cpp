/*
 * Turns a failed file operation into one Russian sentence: a verb for the action, the quoted path
 * and a reason looked up from the error number. FileErrorText joins these through the other two
 * functions. No state is kept and errno is never read here, so callers pass the number in.
 */
#include "platform/codepage/shown_text.h"
#include "platform/streams/error_text.h"

#include <cerrno>

// Reasons start in lower case and carry no full stop, because FileErrorText sets them after a
// colon and ends the sentence itself.
std::string SystemErrorText(int error) {
    switch (error) {
        case 0:
            return {};
        case ENOSPC:
            return "нет места на диске";
        case EDQUOT:
            return "превышена дисковая квота";
        case EACCES:
        case EPERM:
            return "нет доступа к файлу";
        case EROFS:
            return "диск доступен только для чтения";
        case ENOENT:
        case ENOTDIR:
            return "папка для файла не найдена";
        case EISDIR:
            return "под этим именем уже есть папка";
        case ENAMETOOLONG:
            return "слишком длинное имя файла";
        case EFBIG:
            return "файл слишком велик";
        case EIO:
            return "ошибка ввода-вывода";
        // On Linux EAGAIN has this same value, so a separate case for it would not compile.
        case EWOULDBLOCK:
            return "файл занят другой программой";
        case EBUSY:
        case ETXTBSY:
            return "файл занят";
        case EMFILE:
        case ENFILE:
            return "открыто слишком много файлов";
        case ENOMEM:
            return "недостаточно памяти";
        case ELOOP:
            return "слишком много символических ссылок в пути";
        case EINVAL:
            return "недопустимое значение";
        case EEXIST:
            return "файл уже существует";
        // Being -1, it cannot collide with the positive errno values above.
        case kNotRegularFileError:
            return "это не обычный файл";
        default:
            return "системная ошибка " + std::to_string(error);
    }
}

std::string ShownFileName(const std::string& path) {
    return "«" + EscapeControlCharacters(path) + "»";
}

std::string FileErrorText(TFileAction action, const std::string& path, int error) {
    // Preset for Write, whose case below only breaks.
    const char* verb = "записать";
    switch (action) {
        case TFileAction::Create:
            verb = "создать";
            break;
        case TFileAction::Open:
            verb = "открыть";
            break;
        case TFileAction::Read:
            verb = "прочитать";
            break;
        case TFileAction::Write:
            break;
    }
    std::string text = std::string("Не удалось ") + verb + " файл " + ShownFileName(path);
    // With 0 the sentence closes right after the name: «a.txt».
    if (error != 0) text += ": " + SystemErrorText(error);
    return text + ".";
}
