#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <memory>

#include "platform/ui/file_filter.h"
#include "platform/ui/picture_preview.h"

namespace {

const DialogSeam* g_seam = nullptr;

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

}  // namespace

std::unique_ptr<QFileDialog> CreateFileDialog(const FileDialogRequest& request) {
    std::unique_ptr<QFileDialog> dialog;
    if (request.kind == TFileDialogKind::SavePicture) {
        dialog = std::make_unique<TSavePictureDialog>(request.owner);
    } else {
        dialog = std::make_unique<QFileDialog>(request.owner);
    }
    const bool saving = request.kind != TFileDialogKind::Open;
    dialog->setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = QtFiltersFromFormFilter(request.filter);
    if (!filters.isEmpty()) dialog->setNameFilters(filters);
    // Qt appends the suffix before its overwrite question, so the question names the real file.
    dialog->setDefaultSuffix(request.defaultExt.startsWith(QLatin1Char('.'))
                                 ? request.defaultExt.mid(1)
                                 : request.defaultExt);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    dialog->setOption(QFileDialog::ReadOnly, false);
    dialog->setSizeGripEnabled(request.resizable);
    if (!request.fileName.isEmpty()) dialog->selectFile(request.fileName);
    return dialog;
}

namespace {

std::optional<QString> runRealFileDialog(const FileDialogRequest& request) {
    const std::unique_ptr<QFileDialog> dialog = CreateFileDialog(request);
    if (dialog->exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front();
}

}  // namespace

void SetDialogSeam(const DialogSeam* seam) {
    g_seam = seam;
}

int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, TMsgIcon icon) {
    if (g_seam && g_seam->messageBox) {
        return g_seam->messageBox(MessageBoxRequest{owner, text, caption, icon});
    }
    QMessageBox box(qtIcon(icon), caption, text, QMessageBox::NoButton, owner);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
    return IDOK;
}

std::optional<QString> RunFileDialog(const FileDialogRequest& request) {
    if (g_seam && g_seam->fileDialog) return g_seam->fileDialog(request);
    return runRealFileDialog(request);
}

bool ShellOpenDocument(QWidget* owner, const QString& path) {
    if (g_seam && g_seam->shellOpen) return g_seam->shellOpen(ShellOpenRequest{owner, path});
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void ShowException(const std::exception& error) {
    QString text = QString::fromUtf8(error.what());
    if (text.isEmpty()) text = QStringLiteral("Ошибка");
    ShowMessageBox(QApplication::activeWindow(), text, QApplication::applicationDisplayName(),
                   TMsgIcon::Error);
}
