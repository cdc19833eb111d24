#pragma once
// The operator's words for file errors: the system's reason in Russian, and the one place where
// a file name is put into a message.
#include <string>

// Not a system error number: a FIFO, a device or the like where a regular file was expected.
constexpr int kNotRegularFileError = -1;

// "нет места на диске", "нет доступа к файлу", ... for a system error number; 0 gives "".
std::string SystemErrorText(int error);

// A file name as messages show it: «/home/anna/Сканы/doc_1.jpg», control characters escaped.
std::string ShownFileName(const std::string& path);

enum class TFileAction { Create, Open, Read, Write };

// "Не удалось записать файл «<path>»: нет места на диске." The reason is left out for 0.
std::string FileErrorText(TFileAction action, const std::string& path, int error);
