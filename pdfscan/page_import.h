#pragma once
// Image files as pages: a JPEG, PNG, TIFF or BMP file read page by page (a TIFF may hold
// several), and what the window says about files it could not add.
#include <QImage>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The open dialog's filter of the files that can be added.
QString ImportFilter();

// Hands each image of the file to page, in order; nothing when every one was read, else why
// not, in Russian ("это не изображение JPEG, PNG, TIFF или BMP"). Images read before a bad one
// have been handed over.
std::optional<std::string> ReadImagePages(const QString& path,
                                          const std::function<void(const QImage&)>& page);

struct TRefusedFile {
    QString path;
    std::string reason;
};

// One line per file: "Файл «a.txt» не добавлен: это не изображение JPEG, PNG, TIFF или BMP."
QString RefusedFilesMessage(const std::vector<TRefusedFile>& files);
