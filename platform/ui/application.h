#pragma once
// The application object: an exception that escapes an event handler is shown in the standard
// error box (ShowException) and the program goes on.
#include <QApplication>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    // Loads the design font Tahoma (fonts-wine) when present, else keeps the system sans.
    static void LoadDesignFont();
    void SetTitle(const QString& title);  // the task-bar title
    bool notify(QObject* receiver, QEvent* event) override;
};

#include <functional>

// Runs one event handler; an exception that leaves it is shown in the standard error box and
// goes no further, so it never unwinds through the toolkit's own frames.
void RunHandler(const std::function<void()>& handler);
