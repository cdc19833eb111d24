#pragma once
// The application object: an exception that escapes an event handler is shown in the standard
// error box (ShowException) and the program goes on.
#include <QApplication>
#include <QLocale>
#include <memory>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;
    // Loads the design font Tahoma (fonts-wine) when present, else keeps the system sans.
    static void LoadDesignFont();
    // The task-bar title. Window captions stay exactly as each window sets them.
    void SetTitle(const QString& title);
    static QString Title();
    bool notify(QObject* receiver, QEvent* event) override;
};

#include <functional>

// One icon on every window of the process, the one the installed menu entry shows
// (velorin.desktop). TApplication sets it; a program on a plain QApplication calls this.
void SetProgramIcon();

// The interface's language for what the program formats itself (dates in lists), whatever
// the system's.
QLocale ProgramLocale();

// Runs one event handler; an exception that leaves it is shown in the standard error box and
// goes no further, so it never unwinds through the toolkit's own frames.
void RunHandler(const std::function<void()>& handler);
