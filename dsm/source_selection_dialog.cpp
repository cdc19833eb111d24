/*
 * Shows a modal list of source names and returns the row the operator chose, or nothing. The names
 * known at once fill the list first; when a search is running, a placeholder row follows them and
 * a timer asks every 100 ms whether the search is over. Its names then take the placeholder's
 * place, so a row number always counts through the known names and on into the found ones. Every
 * way of accepting goes through one check that a real row is current.
 */
#include "dsm/source_selection_dialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// Texts are made at run time (translate copies them): Qt must keep no pointer into this library
// once it is unloaded.

std::optional<std::size_t> RunSourceSelectionDialog(QWidget* parent, TSelectionRequest request) {
    QDialog dialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(QCoreApplication::translate("SourceSelection", "Выбор источника"));

    auto* label = new QLabel(QCoreApplication::translate("SourceSelection", "Источники:"), &dialog);
    auto* list = new QListWidget(&dialog);
    for (const std::string& name : request.names) list->addItem(QString::fromStdString(name));
    QListWidgetItem* searching = nullptr;

    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* choose = buttons->addButton(
        QCoreApplication::translate("SourceSelection", "Выбрать"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QCoreApplication::translate("SourceSelection", "Отмена"),
                       QDialogButtonBox::RejectRole);
    choose->setDefault(true);

    const int known = int(request.names.size());
    // The placeholder is in the list but is no source, so it counts as no choice, just like an
    // empty selection. While the search runs it is the last row, so the rows above it already have
    // their final numbers.
    auto chosenRow = [&]() -> int {
        const int row = list->currentRow();
        return row >= 0 && list->item(row) != searching ? row : -1;
    };
    QObject::connect(list, &QListWidget::currentRowChanged, &dialog,
                     [&] { choose->setEnabled(chosenRow() >= 0); });
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, [&] {
        if (chosenRow() >= 0) dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (chosenRow() >= 0) dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    // A timer of the dialog looks for the end of the search; nothing here waits for it.
    QTimer poll(&dialog);
    if (request.searchDone && request.searchResult) {
        searching = new QListWidgetItem(
            QCoreApplication::translate("SourceSelection", "Поиск сканеров…"), list);
        // Without flags the row can be neither selected nor clicked as a choice.
        searching->setFlags(Qt::NoItemFlags);
        poll.setInterval(100);
        QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
            if (!request.searchDone()) return;
            poll.stop();
            // Deleting the item takes it out of the list before the found names are appended. With
            // 3 known names the first found one thus becomes row 3; a placeholder left behind
            // would push it to row 4.
            delete searching;
            searching = nullptr;
            const TSearchResult result = request.searchResult();
            for (const auto& [row, name] : result.renamed)
                if (QListWidgetItem* item = list->item(int(row)); item && int(row) < known)
                    item->setText(QString::fromStdString(name));
            for (const std::string& name : result.names)
                list->addItem(QString::fromStdString(name));
            choose->setEnabled(chosenRow() >= 0);
        });
        poll.start();
    }

    // A preselected index past the end falls back to the last name: 7 with 3 names gives row 2.
    if (known > 0) list->setCurrentRow(int(std::min<std::size_t>(request.preselected, known - 1)));
    choose->setEnabled(chosenRow() >= 0);

    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(list);
    layout->addWidget(buttons);
    dialog.resize(360, 260);

    const bool accepted = dialog.exec() == QDialog::Accepted;
    poll.stop();
    const int row = chosenRow();
    // The list must not call back into this frame while the dialog is taken apart.
    list->blockSignals(true);
    if (!accepted || row < 0) return std::nullopt;
    return std::size_t(row);
}
