// The dialog seam, the filter syntax, the application's error display and the glyphs.
#include <gtest/gtest.h>

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QWidget>
#include <memory>
#include <stdexcept>

#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/file_filter.h"
#include "platform/ui/picture_preview.h"
#include "platform/ui/speed_button.h"

namespace {
int argc = 1;
char name[] = "ui_dialogs_test";
char* argv[] = {name, nullptr};
std::unique_ptr<TApplication> application;

// The application lives for the tests and goes before the program's own statics do.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { application = std::make_unique<TApplication>(argc, argv); }
    void TearDown() override { application.reset(); }
};
const auto* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

struct RecordingSeam {
    std::vector<MessageBoxRequest> boxes;
    std::vector<FileDialogRequest> fileDialogs;
    std::vector<ShellOpenRequest> opened;
    std::optional<QString> answer;
    DialogSeam seam{[this](const MessageBoxRequest& r) {
                        boxes.push_back(r);
                        return IDOK;
                    },
                    [this](const FileDialogRequest& r) {
                        fileDialogs.push_back(r);
                        return answer;
                    },
                    [this](const ShellOpenRequest& r) {
                        opened.push_back(r);
                        return true;
                    }};
    RecordingSeam() { SetDialogSeam(&seam); }
    ~RecordingSeam() { SetDialogSeam(nullptr); }
};

class Thrower : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("Cannot create file \"x\".");
        if (e->type() == QEvent::User + 1) throw 42;
        return QObject::event(e);
    }
};
}  // namespace

TEST(QtFiltersFromFormFilter, TurnsPairsIntoQtEntries) {
    struct Case {
        const char* form;
        QStringList qt;
    };
    const Case cases[] = {
        {"JPEG Image File (*.jpg)|*.jpg", {"JPEG Image File (*.jpg)"}},
        {"Bitmaps|*.bmp;*.dib|All|*.*", {"Bitmaps (*.bmp *.dib)", "All (*.*)"}},
        {"PDF (*.pdf)|*.pdf", {"PDF (*.pdf)"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QtFiltersFromFormFilter(QString::fromUtf8(c.form)), c.qt) << c.form;
    }
}

TEST(DialogSeam, SeesEveryRequestAndAnswersIt) {
    RecordingSeam seam;
    QWidget owner;
    EXPECT_EQ(ShowMessageBox(&owner, "Введите каталог!", ""), IDOK);
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].owner, &owner);
    EXPECT_EQ(seam.boxes[0].text, QString::fromUtf8("Введите каталог!"));
    EXPECT_TRUE(seam.boxes[0].caption.isEmpty());
    EXPECT_EQ(seam.boxes[0].icon, TMsgIcon::None);

    FileDialogRequest request;
    request.kind = TFileDialogKind::SavePicture;
    EXPECT_FALSE(RunFileDialog(request));
    seam.answer = QStringLiteral("/tmp/a.jpg");
    EXPECT_EQ(RunFileDialog(request), QStringLiteral("/tmp/a.jpg"));
    EXPECT_EQ(seam.fileDialogs.size(), 2u);

    EXPECT_TRUE(ShellOpenDocument(&owner, "/x/help.html"));
    ASSERT_EQ(seam.opened.size(), 1u);
    EXPECT_EQ(seam.opened[0].path, QStringLiteral("/x/help.html"));
}

TEST(TApplication, ShowsAnEscapingErrorAndGoesOn) {
    RecordingSeam seam;
    application->SetTitle("Velorin");
    Thrower thrower;
    QEvent user(QEvent::User);
    QCoreApplication::sendEvent(&thrower, &user);
    QEvent other(QEvent::Type(QEvent::User + 1));
    QCoreApplication::sendEvent(&thrower, &other);
    RunHandler([] { throw std::runtime_error("from a handler"); });
    ASSERT_EQ(seam.boxes.size(), 3u);
    EXPECT_EQ(seam.boxes[0].text, QStringLiteral("Cannot create file \"x\"."));
    EXPECT_EQ(seam.boxes[0].caption, QStringLiteral("Velorin"));
    EXPECT_EQ(seam.boxes[0].icon, TMsgIcon::Error);
    EXPECT_FALSE(seam.boxes[1].text.isEmpty());
    EXPECT_EQ(seam.boxes[2].text, QStringLiteral("from a handler"));
}

TEST(Glyphs, AreDrawnAtTheirSizeAndNotEmpty) {
    for (const QImage& glyph : {FlatbedScannerGlyph(32), QuestionMarkGlyph(16)}) {
        ASSERT_FALSE(glyph.isNull());
        int opaque = 0;
        for (int y = 0; y < glyph.height(); ++y) {
            for (int x = 0; x < glyph.width(); ++x) opaque += qAlpha(glyph.pixel(x, y)) > 128;
        }
        EXPECT_GT(opaque, glyph.width() * glyph.height() / 5);
        EXPECT_LT(opaque, glyph.width() * glyph.height());  // a picture, not a filled square
    }
    EXPECT_EQ(FlatbedScannerGlyph(32).size(), QSize(32, 32));
    EXPECT_EQ(QuestionMarkGlyph(16).size(), QSize(16, 16));
}

TEST(CreateFileDialog, PictureSaveDialogFollowsTheRequestAndPreviewsTheSelectedPicture) {
    FileDialogRequest request;
    request.kind = TFileDialogKind::SavePicture;
    request.filter = QStringLiteral("JPEG Image File (*.jpg)|*.jpg");
    request.defaultExt = QStringLiteral("jpg");
    request.overwritePrompt = true;
    const auto dialog = CreateFileDialog(request);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("jpg"));
    EXPECT_EQ(dialog->nameFilters(), QStringList{"JPEG Image File (*.jpg)"});
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));

    auto* picture = dynamic_cast<TSavePictureDialog*>(dialog.get());
    ASSERT_NE(picture, nullptr);
    const QString folder = QString::fromLocal8Bit(qgetenv("VELORIN_TEST_TMP"));
    QDir().mkpath(folder);
    const QString image = folder + "/page.jpg";
    QImage page(400, 200, QImage::Format_RGB32);
    page.fill(Qt::darkCyan);
    ASSERT_TRUE(page.save(image, "JPG"));
    emit picture->currentChanged(image);
    ASSERT_FALSE(picture->Preview()->pixmap().isNull());
    EXPECT_LE(picture->Preview()->pixmap().width(), 180);
    emit picture->currentChanged(folder + "/missing.jpg");
    EXPECT_TRUE(picture->Preview()->pixmap().isNull());

    request.overwritePrompt = false;
    request.kind = TFileDialogKind::Save;
    request.defaultExt = QStringLiteral(".pdf");
    const auto plain = CreateFileDialog(request);
    EXPECT_EQ(dynamic_cast<TSavePictureDialog*>(plain.get()), nullptr);
    EXPECT_EQ(plain->defaultSuffix(), QStringLiteral("pdf"));
    EXPECT_TRUE(plain->testOption(QFileDialog::DontConfirmOverwrite));
}
