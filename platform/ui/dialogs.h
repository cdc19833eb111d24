#pragma once
// Message boxes, file dialogs and the shell's open action pass through one seam, so a test
// can see every request and answer it. Without a seam installed the real Qt dialogs run.
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFileDialog;
class QMessageBox;
class QWidget;
class QWindow;

enum class TMsgIcon { None, Information, Warning, Error, Question };

enum class TMsgButtons { Ok, YesNo };
// The button of a question that Enter presses: "Нет" where "Да" would throw pages away.
enum class TDefaultAnswer { Yes, No };

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct MessageBoxRequest {
    QWidget* owner = nullptr;  // null: no owner window
    QString text;
    QString caption;
    TMsgIcon icon = TMsgIcon::None;
    TMsgButtons buttons = TMsgButtons::Ok;
    TDefaultAnswer defaultAnswer = TDefaultAnswer::Yes;  // of a question
    // False for ShowNotice: the caller goes on while the box is open.
    bool waits = true;
};

// OpenFiles: one or more existing files at once.
enum class TFileDialogKind { Save, SavePicture, Open, OpenFiles };

struct FileDialogRequest {
    QWidget* owner = nullptr;
    TFileDialogKind kind = TFileDialogKind::Save;
    QString filter;      // the form library's form: "JPEG Image File (*.jpg)|*.jpg"
    QString defaultExt;  // without the dot: "jpg"
    QString fileName;    // the name the dialog starts with
    QString folder;      // the folder it opens in ("" : that of fileName)
    QImage preview;      // the picture kind: what is being saved, shown beside the files
    bool overwritePrompt = false;
    bool hideReadOnly = false;
    bool resizable = true;
};

struct ShellOpenRequest {
    QWidget* owner = nullptr;
    QString path;
};

// What a test installs. Each member may be left empty to fall back to the real dialog.
struct DialogSeam {
    std::function<int(const MessageBoxRequest&)> messageBox;
    std::function<std::optional<QString>(const FileDialogRequest&)> fileDialog;
    std::function<bool(const ShellOpenRequest&)> shellOpen;
    // Given its default here, so a seam listed member by member may leave it out.
    std::function<std::optional<QStringList>(const FileDialogRequest&)> filesDialog = {};
};

// Installs a seam (replacing any earlier one); nullptr removes it.
void SetDialogSeam(const DialogSeam* seam);

// One OK button; returns IDOK.
int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption,
                   TMsgIcon icon = TMsgIcon::None);
// One OK button, shown without waiting for it: for what is said while something else runs (a
// scan taking its pages), which a box that waits would hold up until it is closed. The same text
// for the same owner, still open, is raised rather than shown twice.
void ShowNotice(QWidget* owner, const QString& text, const QString& caption,
                TMsgIcon icon = TMsgIcon::None);
// A question with the buttons "Да" and "Нет"; true for "Да". Closing the box answers "Нет".
bool AskYesNo(QWidget* owner, const QString& text, const QString& caption,
              TDefaultAnswer defaultAnswer = TDefaultAnswer::Yes);
// The chosen file name, or nothing when the user cancelled.
std::optional<QString> RunFileDialog(const FileDialogRequest& request);
// The files chosen in a dialog of the kind OpenFiles, or nothing when the user cancelled.
std::optional<QStringList> RunFilesDialog(const FileDialogRequest& request);
// The real dialog RunFileDialog shows when no seam answers: filter, default suffix, overwrite
// question and the preview of the picture kind set from the request.
std::unique_ptr<QFileDialog> CreateFileDialog(const FileDialogRequest& request);
// The real box ShowMessageBox shows when no seam answers: modal to its owner window (to the
// whole program without one), captioned exactly as asked.
std::unique_ptr<QMessageBox> CreateMessageBox(QWidget* owner, const QString& text,
                                              const QString& caption, TMsgIcon icon,
                                              TMsgButtons buttons = TMsgButtons::Ok,
                                              TDefaultAnswer defaultAnswer = TDefaultAnswer::Yes);
// Call before a modal window is shown: while a stay-on-top window of the program is open, the
// modal window and the boxes it raises in turn come above it, so nothing that blocks the
// program is hidden behind one.
void KeepAboveStayOnTopWindows(QWidget* dialog);
// While it lives, the program's open stay-on-top windows (other than the modal window given)
// stand among the other windows, and are put back on top after. Window managers keep a dialog
// with the window that owns it, so a flag of its own does not lift it above a stay-on-top
// window of the program everywhere; this does. Made around every modal window shown.
class TStayOnTopWindowsLowered {
public:
    explicit TStayOnTopWindowsLowered(const QWidget* dialog);
    ~TStayOnTopWindowsLowered();
    TStayOnTopWindowsLowered(const TStayOnTopWindowsLowered&) = delete;
    TStayOnTopWindowsLowered& operator=(const TStayOnTopWindowsLowered&) = delete;

private:
    std::vector<QPointer<QWindow>> lowered_;
};
// Hands the file to the desktop's default application; false when that failed.
bool ShellOpenDocument(QWidget* owner, const QString& path);

// The application's standard error display: the exception's message in an error box
// captioned with the application title.
void ShowException(const std::exception& error);
