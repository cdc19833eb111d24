#include <QCoreApplication>
#include <cerrno>
#include <string>

#include "platform/ini/ini_file.h"
#include "platform/streams/error_text.h"

namespace {
constexpr std::size_t kNumberBuffer = 2048;
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key,
                              int32_t defaultValue) const {
    const std::string text = GetPrivateProfileString(section, key, "", kNumberBuffer, fileName_);
    return ParseProfileInteger(text).value_or(defaultValue);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key,
                        bool defaultValue) const {
    // The default passes through as 1 or 0, so a word such as "yes" yields the default, while "2"
    // is true.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue, std::size_t limit) const {
    // One more than limit, since the call copies at most size - 1 characters.
    return GetPrivateProfileString(section, key, defaultValue, limit + 1, fileName_);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    if (!WritePrivateProfileString(section, key, value, fileName_)) {
        const int error = errno;
        std::string text =
            QCoreApplication::translate("Files", "Не удалось сохранить настройки в файл %1")
                .arg(QString::fromStdString(ShownFileName(fileName_)))
                .toStdString();
        if (error != 0) text += ": " + SystemErrorText(error);
        throw EIniFileException(text + ".");
    }
}
