#pragma once
// TOFDFRM: the modal folder chooser of the main window's "..." button. It shows the current
// folder in a combo box, its sub-folders in a list, jumps to the Desktop and the computer's
// volumes, and remembers the last folder in the settings file.
#include <QDialog>
#include <memory>

#include "platform/ui/dialogs.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class TACComboBox;
class TPngSpeedButton;
class TShellComboBox;
class TShellListView;

class TOFDFRM : public QDialog {
    Q_OBJECT
public:
    explicit TOFDFRM(QWidget* owner);
    ~TOFDFRM() override;

    // 1 when "Выбрать" closed it, 2 for any other way out.
    int ShowModal();
    // The chosen folder: the highlighted one, else the typed sub-folder, else the current one.
    QString GetSelectedPath();
    void SyncViewStyleMenu();

    TPngSpeedButton* PngSpeedButton1;  // "Рабочий стол": jumps to the Desktop
    TPngSpeedButton* PngSpeedButton2;  // "Компьютер": the computer's volumes
    QLabel* Label1;                    // "Папка:"
    TShellComboBox* cb;                // the current folder and the folders above it
    TPngSpeedButton* PngSpeedButton3;  // "Вверх на один уровень"
    TPngSpeedButton* PngSpeedButton4;  // "Создать новую папку"
    TPngSpeedButton* PngSpeedButton5;  // "Вид": opens pmViewStyle
    TShellListView* LV;                // the sub-folders of the current folder
    QLabel* Label2;                    // "Имя папки:"
    TACComboBox* acb;                  // the typed folder name, with suggestions
    QPushButton* Button1;              // "Выбрать"
    QMenu* pmViewStyle;                // the view menu of PngSpeedButton5
    QAction* N1;                       // "Обычные значки"
    QAction* N2;                       // "Список"
    QAction* N3;                       // "Таблица"

    void PngSpeedButton1Click();
    void PngSpeedButton2Click();
    void PngSpeedButton3Click();
    void PngSpeedButton4Click();
    void PngSpeedButton5MouseUp();
    void ItemViewStyleClick(QAction* item);
    void LVClick();
    void lvDirChange();
    void acbKeyPress(QChar& key);
    void Button1Click();

    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void FormCreate();
    void FormDestroy();

    // Held while the window is shown.
    std::unique_ptr<TStayOnTopWindowsLowered> stayOnTopLowered_;
};
