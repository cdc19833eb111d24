#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QChildEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <new>

#include "platform/system/velorin_system.h"
#include "platform/ui/file_filter.h"
#include "platform/ui/picture_preview.h"
#include "platform/ui/window_placement.h"

namespace {

// The seam lives in the system library: this code is linked into the program and into data
// sources alike, and all of them must answer through the one the program installed.
const DialogSeam* installedSeam() {
    return static_cast<const DialogSeam*>(VelorinDialogSeam());
}

QMessageBox::Icon qtIcon(TMsgIcon icon) {
    switch (icon) {
        case TMsgIcon::Information:
            return QMessageBox::Information;
        case TMsgIcon::Warning:
            return QMessageBox::Warning;
        case TMsgIcon::Error:
            return QMessageBox::Critical;
        case TMsgIcon::Question:
            return QMessageBox::Question;
        case TMsgIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

bool stayOnTopWindowOpen(const QWidget* except) {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [except](const QWidget* window) {
        return window != except && window->isVisible() &&
               window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    });
}

// Lifts the boxes a dialog raises on its own (the file dialog's overwrite question) as well.
// They are made inside the toolkit, so their windows are caught as they are shown.
class TStayOnTopChildBoxes : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildPolished) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (auto* box = qobject_cast<QDialog*>(child); box && box->isWindow())
                box->installEventFilter(this);
        } else if (event->type() == QEvent::Show && watched != parent()) {
            // Shown, but not mapped yet: the window's own flag still reaches the window manager.
            auto* box = qobject_cast<QDialog*>(watched);
            if (box && box->windowHandle() && stayOnTopWindowOpen(box))
                box->windowHandle()->setFlag(Qt::WindowStaysOnTopHint, true);
        }
        return false;
    }
};

}  // namespace

void KeepAboveStayOnTopWindows(QWidget* dialog) {
    const bool above = stayOnTopWindowOpen(dialog);
    if (dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != above)
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint, above);
    const QString filterName = QStringLiteral("StayOnTopChildBoxes");
    if (!dialog->findChild<QObject*>(filterName, Qt::FindDirectChildrenOnly)) {
        auto* filter = new TStayOnTopChildBoxes(dialog);
        filter->setObjectName(filterName);
        dialog->installEventFilter(filter);
    }
}

TStayOnTopWindowsLowered::TStayOnTopWindowsLowered(const QWidget* dialog) {
    // Only the window system's flag changes: the window keeps its own flags and stays shown.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QWindow* handle = window->windowHandle();
        if (window == dialog || !window->isVisible() || !handle ||
            !handle->flags().testFlag(Qt::WindowStaysOnTopHint))
            continue;
        handle->setFlag(Qt::WindowStaysOnTopHint, false);
        lowered_.emplace_back(handle);
    }
}

TStayOnTopWindowsLowered::~TStayOnTopWindowsLowered() {
    for (const QPointer<QWindow>& handle : lowered_) {
        if (handle) handle->setFlag(Qt::WindowStaysOnTopHint, true);
    }
}

std::unique_ptr<QMessageBox> CreateMessageBox(QWidget* owner, const QString& text,
                                              const QString& caption, TMsgIcon icon,
                                              TMsgButtons buttons, TDefaultAnswer defaultAnswer) {
    // A box without a caption of its own carries its window's title, else the program's name,
    // so no box stands untitled (the window system would fill in the executable's name).
    QString title = caption;
    if (title.isEmpty() && owner) title = owner->window()->windowTitle();
    if (title.isEmpty()) title = QCoreApplication::applicationName();
    if (title.isEmpty()) title = QStringLiteral("Velorin");
    auto box =
        std::make_unique<QMessageBox>(qtIcon(icon), title, text, QMessageBox::NoButton, owner);
    if (buttons == TMsgButtons::YesNo) {
        QPushButton* yes =
            box->addButton(QCoreApplication::translate("Dialogs", "Да"), QMessageBox::YesRole);
        QPushButton* no =
            box->addButton(QCoreApplication::translate("Dialogs", "Нет"), QMessageBox::NoRole);
        box->setDefaultButton(defaultAnswer == TDefaultAnswer::No ? no : yes);
        box->setEscapeButton(no);
    } else {
        box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    }
    // Owned by the window that raises it: that window waits, the others stay usable.
    box->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    // An owner not on the screen yet has no place to centre the box over: the screen has.
    if (owner && !owner->window()->isVisible()) CentreWhenShown(box.get());
    KeepAboveStayOnTopWindows(box.get());
    return box;
}

namespace {

// The toolkit's translations leave a folder's type English ("Folder"); a file's type is the
// system's own description, already in the user's language.
class TFolderTypeTranslated : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override {
        return info.isDir() ? QCoreApplication::translate("Dialogs", "Папка")
                            : QFileIconProvider::type(info);
    }
};

// Room for the sizes, types and dates in full: the name takes what is left.
void showDetailsWhole(QFileDialog& dialog) {
    dialog.resize(dialog.size().expandedTo(QSize(860, 500)));
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!details) return;
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
}

}  // namespace

std::unique_ptr<QFileDialog> CreateFileDialog(const FileDialogRequest& request) {
    std::unique_ptr<QFileDialog> dialog;
    if (request.kind == TFileDialogKind::SavePicture) {
        auto picture = std::make_unique<TSavePictureDialog>(request.owner);
        picture->SetPagePreview(request.preview);
        dialog = std::move(picture);
    } else {
        dialog = std::make_unique<QFileDialog>(request.owner);
    }
    const bool many = request.kind == TFileDialogKind::OpenFiles;
    const bool saving = request.kind != TFileDialogKind::Open && !many;
    dialog->setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(saving ? QFileDialog::AnyFile
                        : many ? QFileDialog::ExistingFiles
                               : QFileDialog::ExistingFile);
    const QStringList filters = QtFiltersFromFormFilter(request.filter);
    if (!filters.isEmpty()) dialog->setNameFilters(filters);
    // Qt appends the suffix before its overwrite question, so the question names the real file.
    dialog->setDefaultSuffix(request.defaultExt.startsWith(QLatin1Char('.'))
                                 ? request.defaultExt.mid(1)
                                 : request.defaultExt);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    dialog->setOption(QFileDialog::ReadOnly, false);
    dialog->setSizeGripEnabled(request.resizable);
    if (!request.folder.isEmpty()) {
        dialog->setDirectory(request.folder);
        // The name alone: the folder is the one asked for, whatever folder the name was in.
        if (!request.fileName.isEmpty()) dialog->selectFile(QFileInfo(request.fileName).fileName());
    } else if (!request.fileName.isEmpty()) {
        dialog->selectFile(request.fileName);
    }
    static TFolderTypeTranslated fileTypes;
    dialog->setIconProvider(&fileTypes);
    showDetailsWhole(*dialog);
    KeepAboveStayOnTopWindows(dialog.get());
    return dialog;
}

namespace {

std::optional<QStringList> runRealFileDialog(const FileDialogRequest& request) {
    std::unique_ptr<QFileDialog> dialog = CreateFileDialog(request);
    const QPointer<QFileDialog> alive(dialog.get());
    const TStayOnTopWindowsLowered lowered(dialog.get());
    const int result = dialog->exec();
    if (!alive) {
        dialog.release();  // its owner went while it was open and took it along
        return std::nullopt;
    }
    if (result != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

}  // namespace

void SetDialogSeam(const DialogSeam* seam) {
    VelorinSetDialogSeam(seam);
}

int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, TMsgIcon icon) {
    if (const DialogSeam* seam = installedSeam(); seam && seam->messageBox) {
        return seam->messageBox(MessageBoxRequest{owner, text, caption, icon});
    }
    std::unique_ptr<QMessageBox> box = CreateMessageBox(owner, text, caption, icon);
    const QPointer<QMessageBox> alive(box.get());
    const TStayOnTopWindowsLowered lowered(box.get());
    box->exec();
    if (!alive) box.release();  // its owner went while it was open and took it along
    return IDOK;
}

void ShowNotice(QWidget* owner, const QString& text, const QString& caption, TMsgIcon icon) {
    if (const DialogSeam* seam = installedSeam(); seam && seam->messageBox) {
        MessageBoxRequest request{owner, text, caption, icon};
        request.waits = false;
        seam->messageBox(request);
        return;
    }
    static const QString kNoticeName = QStringLiteral("velorin-notice");
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* open = qobject_cast<QMessageBox*>(widget);
        if (open && open->isVisible() && open->objectName() == kNoticeName &&
            open->parentWidget() == owner && open->text() == text) {
            open->raise();
            open->activateWindow();
            return;
        }
    }
    std::unique_ptr<QMessageBox> box = CreateMessageBox(owner, text, caption, icon);
    box->setObjectName(kNoticeName);
    // Modal, it would hold up nothing, but it would keep the operator from the window whose
    // scan runs on.
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    box.release();  // its own now, or its owner's
}

bool AskYesNo(QWidget* owner, const QString& text, const QString& caption,
              TDefaultAnswer defaultAnswer) {
    if (const DialogSeam* seam = installedSeam(); seam && seam->messageBox) {
        MessageBoxRequest request{owner, text, caption, TMsgIcon::Question};
        request.buttons = TMsgButtons::YesNo;
        request.defaultAnswer = defaultAnswer;
        return seam->messageBox(request) == IDYES;
    }
    std::unique_ptr<QMessageBox> box = CreateMessageBox(owner, text, caption, TMsgIcon::Question,
                                                        TMsgButtons::YesNo, defaultAnswer);
    const QPointer<QMessageBox> alive(box.get());
    const TStayOnTopWindowsLowered lowered(box.get());
    box->exec();
    if (!alive) {
        box.release();  // its owner went while it was open and took it along
        return false;
    }
    return box->buttonRole(box->clickedButton()) == QMessageBox::YesRole;
}

std::optional<QString> RunFileDialog(const FileDialogRequest& request) {
    if (const DialogSeam* seam = installedSeam(); seam && seam->fileDialog)
        return seam->fileDialog(request);
    const std::optional<QStringList> chosen = runRealFileDialog(request);
    if (!chosen) return std::nullopt;
    return chosen->front();
}

std::optional<QStringList> RunFilesDialog(const FileDialogRequest& request) {
    if (const DialogSeam* seam = installedSeam(); seam && seam->filesDialog)
        return seam->filesDialog(request);
    return runRealFileDialog(request);
}

bool ShellOpenDocument(QWidget* owner, const QString& path) {
    if (const DialogSeam* seam = installedSeam(); seam && seam->shellOpen)
        return seam->shellOpen(ShellOpenRequest{owner, path});
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void ShowException(const std::exception& error) {
    // The library's own words for running out of memory are no sentence for the operator.
    QString text = dynamic_cast<const std::bad_alloc*>(&error)
                       ? QCoreApplication::translate("Dialogs", "Недостаточно памяти.")
                       : QString::fromUtf8(error.what());
    if (text.isEmpty()) text = QCoreApplication::translate("Dialogs", "Ошибка");
    ShowMessageBox(QApplication::activeWindow(), text, QApplication::applicationName(),
                   TMsgIcon::Error);
}
