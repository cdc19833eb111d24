#pragma once
// The chooser's new-folder button: a folder named "Новая папка", numbered when the name is
// taken ("Новая папка (2)", "Новая папка (3)", ...).
#include <QString>
#include <stdexcept>

class ENewFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Creates the folder inside parent and returns its full path; raises ENewFolderError when the
// folder cannot be created.
QString CreateNewFolder(const QString& parent);
