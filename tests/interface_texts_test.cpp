// The windows in both languages, offscreen: every caption of a control fits the control (its
// width by the font's metrics), no Russian is left in the English windows, and every box has a
// title in the window's language.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "folderdlg/ac_combo_box.h"
#include "folderdlg/ofd_form.h"
#include "pdfscan/pdf_frm.h"
#include "platform/language/translations.h"
#include "platform/streams/files.h"
#include "platform/ui/application.h"
#include "platform/ui/speed_button.h"
#include "platform/ui/wrapped_check_box.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_application.h"

namespace {

auto& application = AddTestApplication("interface_texts_test");

bool hasRussian(const QString& text) {
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    return text.contains(cyrillic);
}

// The ink of the widest line: the space after the last letter may run past the control.
int widestLine(const QFontMetrics& metrics, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.boundingRect(line).right() + 1);
    return widest;
}

// The room a check box or radio button leaves its caption beside the indicator.
int captionRoom(const QAbstractButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.rect = button.rect();
    const auto element = qobject_cast<const QRadioButton*>(&button) ? QStyle::SE_RadioButtonContents
                                                                    : QStyle::SE_CheckBoxContents;
    return button.style()->subElementRect(element, &option, &button).width();
}

// What each control with a caption shows and whether it shows it whole; the names of those
// that cut their text.
std::vector<std::string> CutCaptions(const QWidget& window) {
    std::vector<std::string> cut;
    const auto note = [&](const QWidget& control, const QString& text, int needed, int room) {
        if (needed > room)
            cut.push_back(control.objectName().toStdString() + " \"" + text.toStdString() +
                          "\" needs " + std::to_string(needed) + " of " + std::to_string(room));
    };
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        const QFontMetrics metrics(control->font());
        if (const auto* label = qobject_cast<const QLabel*>(control)) {
            if (label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull()) continue;
            // A label that elides its own text (the credit line) says so with "…".
            note(*label, label->text(), widestLine(metrics, label->text()),
                 label->contentsRect().width());
        } else if (const auto* wrapped = qobject_cast<const TWrappedCheckBox*>(control)) {
            const QRect lines = metrics.boundingRect(QRect(0, 0, captionRoom(*wrapped), 10000),
                                                     Qt::TextWordWrap, wrapped->text());
            note(*wrapped, wrapped->text(), lines.height(), wrapped->height());
            if (lines.width() > captionRoom(*wrapped))
                note(*wrapped, wrapped->text(), lines.width(), captionRoom(*wrapped));
        } else if (qobject_cast<const QCheckBox*>(control) ||
                   qobject_cast<const QRadioButton*>(control)) {
            const auto& button = *static_cast<const QAbstractButton*>(control);
            if (button.text().isEmpty()) continue;
            note(button, button.text(), widestLine(metrics, button.text()), captionRoom(button));
        } else if (const auto* push = qobject_cast<const QPushButton*>(control)) {
            if (push->text().isEmpty()) continue;
            note(*push, push->text(), widestLine(metrics, push->text()) + 6, push->width());
        } else if (const auto* tool = qobject_cast<const QToolButton*>(control)) {
            if (tool->text().isEmpty() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
                continue;
            note(*tool, tool->text(), widestLine(metrics, tool->text()) + 4, tool->width());
        } else if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
            if (group->title().trimmed().isEmpty()) continue;
            note(*group, group->title(), metrics.horizontalAdvance(group->title()) + 16,
                 group->width());
        }
    }
    return cut;
}

// Captions, titles and hints a person reads; for the English windows none may be Russian.
std::vector<std::string> RussianTexts(const QWidget& window) {
    std::vector<std::string> found;
    const auto check = [&](const QWidget& control, const QString& text) {
        if (hasRussian(text))
            found.push_back(control.objectName().toStdString() + ": " + text.toStdString());
    };
    check(window, window.windowTitle());
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        check(*control, control->toolTip());
        if (const auto* label = qobject_cast<const QLabel*>(control)) check(*label, label->text());
        if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            check(*button, button->text());
        if (const auto* group = qobject_cast<const QGroupBox*>(control))
            check(*group, group->title());
        if (const auto* combo = qobject_cast<const QComboBox*>(control))
            for (int i = 0; i < combo->count(); ++i) check(*combo, combo->itemText(i));
        if (const auto* view = qobject_cast<const QAbstractItemView*>(control);
            view && view->model())
            for (int i = 0; i < view->model()->columnCount(); ++i)
                check(*view, view->model()->headerData(i, Qt::Horizontal).toString());
    }
    return found;
}

class BothLanguages : public ::testing::TestWithParam<TInterfaceLanguage> {
protected:
    static void SetUpTestSuite() {
        TApplication::LoadDesignFont();
        application->SetTitle("Velorin");
    }
    void SetUp() override {
        ASSERT_TRUE(InstallInterfaceTranslations(GetParam()));
        folder_ = FreshScratchFolder(RunningTestName() + InterfaceLanguageCode(GetParam()));
        files_.settings = (folder_ / "velorin.ini").string();
        files_.help = (folder_ / "help.html").string();  // not there
    }
    void TearDown() override { InstallInterfaceTranslations(TInterfaceLanguage::Russian); }
    bool english() const { return GetParam() == TInterfaceLanguage::English; }

    // Every box seen has a title: its own caption, else its window's, else the program's
    // name; in the English windows no Russian in either.
    void expectTitledBoxes() {
        ASSERT_FALSE(seam_.boxes.empty());
        for (const MessageBoxRequest& request : seam_.boxes) {
            const auto box =
                CreateMessageBox(request.owner, request.text, request.caption, request.icon);
            EXPECT_FALSE(box->windowTitle().trimmed().isEmpty()) << request.text.toStdString();
            if (request.caption.isEmpty() && request.owner) {
                EXPECT_EQ(box->windowTitle(), request.owner->window()->windowTitle());
            }
            if (english()) {
                EXPECT_FALSE(hasRussian(box->windowTitle())) << box->windowTitle().toStdString();
                EXPECT_FALSE(hasRussian(box->text())) << box->text().toStdString();
            }
        }
        seam_.boxes.clear();
    }
    void expectWholeCaptions(const QWidget& window) {
        for (const std::string& cut : CutCaptions(window)) ADD_FAILURE() << cut;
        if (!english()) return;
        for (const std::string& text : RussianTexts(window)) ADD_FAILURE() << text;
    }

    TRecordingDialogs seam_;
    std::filesystem::path folder_;
    TForm1Files files_;
};

TEST_P(BothLanguages, MainWindow) {
    TForm1 form(nullptr, files_);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    expectWholeCaptions(form);
    form.cbAutoSave->setChecked(true);  // the warning above the buttons shows
    expectWholeCaptions(form);

    form.PngSpeedButton3->click();  // no help file
    form.PngSpeedButton1->click();  // auto-save without a folder
    form.cb->SetText(QString::fromStdString(folder_.string()));
    form.Edit2->setText(QStringLiteral("a:b"));
    form.PngSpeedButton1->click();  // a forbidden character
    EXPECT_EQ(seam_.boxes.size(), 3u);
    expectTitledBoxes();
}

TEST_P(BothLanguages, PdfWindow) {
    QWidget owner;
    owner.show();
    const std::string cache = IncludeTrailingPathDelimiter((folder_ / "cash").string());
    auto* window = new TPdfFrm(
        &owner, [] { return 85; }, cache);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    expectWholeCaptions(*window);
    window->PngSpeedButton2->click();  // nothing to save
    expectTitledBoxes();
    window->close();
}

TEST_P(BothLanguages, FolderChooser) {
    TOFDFRM chooser(nullptr);
    chooser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
    expectWholeCaptions(chooser);
    chooser.PngSpeedButton2->click();  // "Компьютер": no folder to choose
    chooser.Button1->click();
    expectTitledBoxes();
}

// The help button opens the page of the interface's language, which the build puts there.
TEST_P(BothLanguages, HelpPageInTheLanguage) {
    const std::string help = TForm1Files::Default().help;
    QFile page(QString::fromStdString(help));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << help;
    const QString html = QString::fromUtf8(page.readAll());
    EXPECT_TRUE(html.contains(english() ? QStringLiteral("<html lang=\"en\">")
                                        : QStringLiteral("<html lang=\"ru\">")))
        << help;
}

INSTANTIATE_TEST_SUITE_P(
    , BothLanguages, ::testing::Values(TInterfaceLanguage::Russian, TInterfaceLanguage::English),
    [](const auto& info) { return std::string(InterfaceLanguageCode(info.param)); });

}  // namespace
