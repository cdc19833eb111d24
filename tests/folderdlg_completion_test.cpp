// The autocomplete combo box and the Enter-key folder completion of both path fields.
#include <gtest/gtest.h>

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "folderdlg/ac_combo_box.h"
#include "folderdlg/drop_down_list_box.h"
#include "folderdlg/folder_completion.h"
#include "platform/ui/application.h"
#include "tests/support/scratch_folder.h"

namespace {
// Checks the completion rules twice: first as plain functions called on a scratch folder tree,
// then through a live TACComboBox that receives keys, mouse and window events. The form tests
// reuse the same tree and bind the Enter handling through OnKeyPress, so a Return runs a
// completion that fills ACItems and may open the list. They then read back the list state, its
// rows, the text and the suggestions. The application object is made during static initialisation,
// before a fixture creates its first widget.
int argc = 1;
char name[] = "folderdlg_completion_test";
// Qt's application object goes on using argc and argv after its constructor returns, so both have
// static storage. The closing nullptr is not counted in argc.
char* argv[] = {name, nullptr};
// Never destroyed: the input devices the test events create outlive the statics' teardown.
TApplication* app = new TApplication(argc, argv);

QStringList ListRows(const TACComboBox& box) {
    QStringList rows;
    for (int i = 0; i < box.DropDownList()->count(); ++i)
        rows << box.DropDownList()->item(i)->text();
    return rows;
}

// Takes its list by value, so the caller's order is untouched. Sorting both sides of a comparison
// checks which rows are there, duplicates included, without fixing their order.
QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

// A scratch tree: <root>/Program Files/Common Files, <root>/Programs, <root>/projects,
// <root>/PROTOCOL.txt (a file), <root>/.profile (hidden), <root>/Windows.
class FolderTree : public ::testing::Test {
protected:
    void SetUp() override {
        root = ToQString(FreshScratchFolder("tree"));
        for (const char* folder :
             {"Program Files/Common Files", "Programs", "projects", "Windows"}) {
            // mkpath also makes missing parents, so the one entry "Program Files/Common Files"
            // gives both folders.
            ASSERT_TRUE(QDir().mkpath(root + "/" + folder));
        }
        for (const char* file : {"PROTOCOL.txt", ".profile"}) {
            QFile f(root + "/" + file);
            // Opening for writing is what creates the empty file; QFile closes it when f leaves
            // the scope.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    QString root;
};

using CompleteFolderPathTest = FolderTree;

// The fixture name is an alias of FolderTree, which gives these tests a suite name of their own
// with the same tree.
TEST_F(CompleteFolderPathTest, EnterStepsOfTheFolderField) {
    struct Case {
        const char* what;
        QString text;
        // Whether an earlier Enter left suggestions behind. It is passed in, and for text too
        // short to complete it decides the step: "/pr" gives Nothing without suggestions and
        // ClearItems with them.
        bool haveSuggestions;
        TCompletionStep step;
        // May be empty together with ShowItems: that step then replaces the old suggestions with
        // none, as for "abcd/" when suggestions exist.
        QStringList items;
    };
    const QString r = root;
    // In the trailing delimiter row, Comm is not a folder, so "Comm/" is cut to the fragment
    // "Comm" and looked up in Program Files, where it finds Common Files. An existing folder is
    // settled before that, so "Windows/" is left alone.
    const Case cases[] = {
        {"a fragment lists matching entries, folders and files, case ignored, hidden skipped",
         r + "/pro",
         false,
         TCompletionStep::ShowItems,
         {r + "/Program Files", r + "/Programs", r + "/projects", r + "/PROTOCOL.txt"}},
        {"an existing folder changes nothing", r + "/Programs", true, TCompletionStep::Nothing, {}},
        {"an existing folder with the delimiter changes nothing",
         r + "/Windows/",
         true,
         TCompletionStep::Nothing,
         {}},
        {"three characters do nothing", "/pr", false, TCompletionStep::Nothing, {}},
        {"three characters clear old suggestions", "/pr", true, TCompletionStep::ClearItems, {}},
        {"no delimiter clears old suggestions", "Program", true, TCompletionStep::ClearItems, {}},
        {"no delimiter without suggestions does nothing",
         "Program",
         false,
         TCompletionStep::Nothing,
         {}},
        {"a trailing delimiter is dropped from the fragment",
         r + "/Program Files/Comm/",
         false,
         TCompletionStep::ShowItems,
         {r + "/Program Files/Common Files"}},
        {"only a trailing delimiter clears the suggestions",
         "abcd/",
         true,
         TCompletionStep::ShowItems,
         {}},
        {"only a trailing delimiter, no suggestions: nothing",
         "abcd/",
         false,
         TCompletionStep::Nothing,
         {}},
        {"nothing matches", r + "/zzz", false, TCompletionStep::ShowItems, {}},
        {"a missing folder gives nothing",
         r + "/missing/pro",
         false,
         TCompletionStep::ShowItems,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TFolderCompletion result = CompleteFolderPath(c.text, c.haveSuggestions);
        EXPECT_EQ(result.step, c.step);
        // The order is part of the result: Program Files, Programs, projects, PROTOCOL.txt. A sort
        // that minds letter case would put PROTOCOL.txt first, as a capital R sorts before a small
        // r.
        EXPECT_EQ(result.items, c.items);  // in name order, letter case ignored
    }
}

// Uses the machine's real root instead of the scratch tree, so it needs /tmp and /usr/share to
// exist and no other entry of /usr to begin with "shar".
TEST_F(CompleteFolderPathTest, RootFragmentsAreCompletedFromFourCharacters) {
    const TFolderCompletion result = CompleteFolderPath("/tmp", false);
    EXPECT_EQ(result.step, TCompletionStep::Nothing);  // an existing folder
    // Three characters are below the limit, so /usr is not offered. "/tmp" above is long enough
    // and yields nothing for another reason.
    const TFolderCompletion usr = CompleteFolderPath("/us", false);
    EXPECT_EQ(usr.step, TCompletionStep::Nothing);
    const TFolderCompletion user = CompleteFolderPath("/usr/shar", false);
    EXPECT_EQ(user.items, QStringList{"/usr/share"});
}

// Unlike the path completion, this one returns bare names and has no lower limit of four
// characters: "PRO" and "win" are completed. Only an empty text is special, and with leftover
// suggestions it gives ShowItems with no items, not ClearItems.
TEST_F(FolderTree, CompleteFolderNameListsNamesOfTheCurrentFolder) {
    struct Case {
        const char* what;
        QString folder;
        QString text;
        bool haveSuggestions;
        TCompletionStep step;
        QStringList items;
    };
    const Case cases[] = {
        {"names without the folder",
         root,
         "PRO",
         false,
         TCompletionStep::ShowItems,
         {"Program Files", "Programs", "projects", "PROTOCOL.txt"}},
        {"a folder with the delimiter",
         root + "/",
         "win",
         false,
         TCompletionStep::ShowItems,
         {"Windows"}},
        {"empty text, no suggestions: nothing", root, "", false, TCompletionStep::Nothing, {}},
        {"empty text clears leftover suggestions", root, "", true, TCompletionStep::ShowItems, {}},
        {"the drives folder has no entries",
         "computer:///",
         "pro",
         false,
         TCompletionStep::ShowItems,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TFolderCompletion result = CompleteFolderName(c.folder, c.text, c.haveSuggestions);
        EXPECT_EQ(result.step, c.step);
        EXPECT_EQ(result.items, c.items);  // in name order, letter case ignored
    }
}

// The simple rule asks whether s begins with the edit text, the other whether s contains it.
// "GRAM" is found in "Program Files" from index 3, so only the second holds. An empty text matches
// under both, so hiding the list for an empty field cannot come from these rules.
TEST(ACMatching, RulesIgnoreLetterCaseInAnyScript) {
    struct Case {
        QString editText;
        QString s;
        bool simple;
        bool subString;
    };
    const Case cases[] = {
        {"GRAM", "Program Files", false, true},
        {"prog", "Program Files", true, true},
        {"ПРО", "проекты", true, true},
        {"ект", "ПРОЕКТЫ", false, true},
        {"Program Files and more", "Program Files", false, false},
        {"", "anything", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editText.toStdString() + " / " + c.s.toStdString());
        EXPECT_EQ(ACMatchesSimple(c.editText, c.s), c.simple);
        EXPECT_EQ(ACMatchesSubString(c.editText, c.s), c.subString);
    }
}

// A form with the box and a second control to take the focus.
class ComboForm : public FolderTree {
protected:
    // The base set-up runs first because the handlers and tests build their paths from root.
    void SetUp() override {
        FolderTree::SetUp();
        form = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(form.get());
        box = new TACComboBox(form.get());
        other = new QLineEdit(form.get());
        layout->addWidget(box);
        layout->addWidget(other);
        form->setGeometry(100, 100, 300, 80);
        form->show();
        // Keys, focus changes and the drop-down depend on a window that is really on screen and
        // active, so the set-up waits for both states before it gives the box the focus.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        box->setFocus();
        QCoreApplication::processEvents();
    }
    // The main window's field.
    void MakeFolderField() {
        box->SetACType(actSimple);
        // With this off, editing alone does not open the list; the Enter handler brings it up.
        box->SetShowACOnChange(false);
        box->SetDropDownCount(16);
        box->OnKeyPress = [](TACComboBox* sender, QChar& key) {
            FolderFieldKeyPress(*sender, key);
        };
    }
    // The chooser's name field, with root as the current folder.
    void MakeNameField() {
        box->SetACType(actSimple);
        box->SetShowACOnChange(true);
        // The lambda keeps this and reads root at each key. root belongs to the base class, so it
        // outlives form and the box that holds the handler.
        box->OnKeyPress = [this](TACComboBox* sender, QChar& key) {
            FolderNameKeyPress(*sender, root, key);
        };
    }
    // Sends one key event per character, so the box reacts after each letter, whereas SetText
    // replaces the text in one step.
    void Type(const QString& text) { QTest::keyClicks(box, text); }
    void Key(Qt::Key key) { QTest::keyClick(box, key); }

    std::unique_ptr<QWidget> form;
    // box and other are children of form and are deleted with it; these pointers own nothing.
    TACComboBox* box = nullptr;
    QLineEdit* other = nullptr;
};

// Follows one whole round: Enter fills and opens the list, the arrows pick a row, the next Enter
// takes it over, and a last Enter finds nothing more to do.
TEST_F(ComboForm, FolderFieldEnterListsTakesOverAndSettles) {
    MakeFolderField();
    box->SetText(root + "/PRO");
    Key(Qt::Key_Return);
    ASSERT_TRUE(box->ListShown());
    EXPECT_TRUE(box->DropDownList()->isVisible());
    EXPECT_EQ(Sorted(ListRows(*box)), Sorted({root + "/Program Files", root + "/Programs",
                                              root + "/projects", root + "/PROTOCOL.txt"}));
    EXPECT_EQ(box->DropDownList()->HighlightedRow(), -1);  // nothing until a key or the mouse
    EXPECT_EQ(box->Text(), root + "/PRO");

    // From no highlight (-1) the first Down goes to row 0, the second to row 1, and the Up below
    // returns to row 0, whose text is then kept as the expected result.
    Key(Qt::Key_Down);
    EXPECT_EQ(box->DropDownList()->HighlightedRow(), 0);
    Key(Qt::Key_Down);
    EXPECT_EQ(box->DropDownList()->HighlightedRow(), 1);
    Key(Qt::Key_Up);
    const QString first = ListRows(*box).front();
    // Copied before the Enter, so that the later comparisons would notice a completion that
    // refilled or cleared the suggestions.
    const QStringList items = box->ACItems();
    Key(Qt::Key_Return);
    EXPECT_FALSE(box->ListShown());
    EXPECT_FALSE(box->DropDownList()->isVisible());
    EXPECT_EQ(box->Text(), first);
    EXPECT_EQ(box->lineEdit()->selectedText(), first);
    // The Enter that followed the take-over found an existing folder (or file) and did nothing.
    EXPECT_EQ(box->ACItems(), items);

    // A second Enter on the existing folder changes nothing either.
    Key(Qt::Key_Return);
    EXPECT_FALSE(box->ListShown());
    EXPECT_EQ(box->Text(), first);
    EXPECT_EQ(box->ACItems(), items);
}

// The two halves depend on their order: the first leaves one suggestion in the box, and the short
// text "/pr" then has something to clear.
TEST_F(ComboForm, FolderFieldShortTextsAndTrailingDelimiter) {
    MakeFolderField();
    box->SetText(root + "/Program Files/Comm/");
    Key(Qt::Key_Return);
    // The full paths found do not begin with the text, so no list is shown.
    EXPECT_EQ(box->ACItems(), QStringList{root + "/Program Files/Common Files"});
    EXPECT_FALSE(box->ListShown());

    box->SetText("/pr");
    Key(Qt::Key_Return);
    EXPECT_TRUE(box->ACItems().isEmpty());
    EXPECT_FALSE(box->ListShown());
    EXPECT_EQ(box->Text(), "/pr");
}

// Sets no rule, so it relies on the box's default being the substring match. The rows keep the
// order of the suggestions, and only Windows, which lacks "gram", drops out.
TEST_F(ComboForm, SubStringMatchesInsideNames) {
    box->SetACItems({"Program Files", "Programs", "Windows", "Grammar"});
    box->SetText("GRAM");
    box->ShowACList();
    EXPECT_EQ(ListRows(*box), (QStringList{"Program Files", "Programs", "Grammar"}));
}

// Each way of closing starts with a highlighted row, so an unchanged text shows that closing does
// not count as choosing.
TEST_F(ComboForm, ListClosesWithoutChangingTheText) {
    MakeFolderField();
    struct Case {
        const char* what;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"Esc", [&] { Key(Qt::Key_Escape); }},
        {"focus moves to another control", [&] { other->setFocus(); }},
        {"the form moves", [&] { form->move(form->x() + 30, form->y() + 10); }},
        {"the form is resized", [&] { form->resize(form->width() + 40, form->height()); }},
        {"the native drop-down opens",
         [&] {
             box->showPopup();
             box->hidePopup();
         }},
        {"another application is activated",
         [] { emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier case hands the focus to the other control, so each round takes it back before
        // sending keys.
        box->setFocus();
        box->SetText(root + "/pro");
        Key(Qt::Key_Return);
        ASSERT_TRUE(box->ListShown());
        Key(Qt::Key_Down);
        c.close();
        // Lets pending focus and window events reach the box before its state is read.
        QCoreApplication::processEvents();
        EXPECT_FALSE(box->ListShown());
        EXPECT_FALSE(box->DropDownList()->isVisible());
        EXPECT_EQ(box->Text(), root + "/pro");
    }
}

// The box has to watch the window it currently sits in: after the change of parent, moving the old
// form must leave the list open and moving the new one must close it.
TEST_F(ComboForm, TheHookFollowsTheBoxToAnotherForm) {
    QWidget second;
    second.setGeometry(500, 100, 300, 80);
    // setParent hides a widget, and the second form has no layout, so the box is placed and shown
    // by hand afterwards.
    box->setParent(&second);
    box->move(5, 5);
    box->show();
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    box->SetACItems({"alpha", "alpine"});
    box->SetText("al");
    box->ShowACList();
    form->move(form->x() + 20, form->y());  // the old form no longer matters
    QCoreApplication::processEvents();
    EXPECT_TRUE(box->ListShown());
    second.move(second.x() + 20, second.y());
    QCoreApplication::processEvents();
    EXPECT_FALSE(box->ListShown());
    box->setParent(form.get());  // back, before the second form goes
}

// Typing only filters the suggestions that the Enter fetched. The list can therefore shrink,
// vanish and come back on Backspace while ACItems stays the same.
TEST_F(ComboForm, NameFieldNarrowsWhileTypingAndEmptyHides) {
    MakeNameField();
    Type("pro");
    EXPECT_FALSE(box->ListShown());  // nothing before the first Enter fills the suggestions
    Key(Qt::Key_Return);
    ASSERT_TRUE(box->ListShown());
    // The four are Program Files, Programs, projects and PROTOCOL.txt; the next letter makes the
    // text "prog" and leaves two.
    EXPECT_EQ(ListRows(*box).size(), 4);
    Type("g");
    EXPECT_EQ(Sorted(ListRows(*box)), Sorted({"Program Files", "Programs"}));
    Type("rams");
    EXPECT_EQ(ListRows(*box), QStringList{"Programs"});
    Type("x");
    EXPECT_FALSE(box->ListShown());  // no match
    // The text is "programsx", nine characters, so five Backspaces leave "prog" and the four
    // further down empty the field.
    for (int i = 0; i < 5; ++i) Key(Qt::Key_Backspace);
    EXPECT_TRUE(box->ListShown());
    EXPECT_EQ(box->Text(), "prog");
    for (int i = 0; i < 4; ++i) Key(Qt::Key_Backspace);
    EXPECT_EQ(box->Text(), "");
    EXPECT_FALSE(box->ListShown());

    // Enter on the empty field clears the leftover suggestions.
    ASSERT_FALSE(box->ACItems().isEmpty());
    Key(Qt::Key_Return);
    EXPECT_TRUE(box->ACItems().isEmpty());
    EXPECT_FALSE(box->ListShown());
}

TEST_F(ComboForm, NameFieldEnterTakeOverCompletesAgainButClickDoesNot) {
    MakeNameField();
    Type("progr");
    Key(Qt::Key_Return);
    ASSERT_EQ(Sorted(ListRows(*box)), Sorted({"Program Files", "Programs"}));
    // Looked up by name, so the test does not depend on where the row stands.
    const int programs = ListRows(*box).indexOf("Programs");
    while (box->DropDownList()->HighlightedRow() != programs) Key(Qt::Key_Down);
    // One Enter does two things here: it takes over the highlighted name and then completes it
    // again. A full folder name still matches itself, unlike a full path, which ends the
    // completion.
    Key(Qt::Key_Return);
    EXPECT_EQ(box->Text(), "Programs");
    EXPECT_TRUE(box->ListShown());  // the completion ran again on the taken-over name
    EXPECT_EQ(ListRows(*box), QStringList{"Programs"});

    Key(Qt::Key_Escape);
    box->SetText("progr");
    Key(Qt::Key_Return);
    QListWidget* list = box->DropDownList();
    const int row = ListRows(*box).indexOf("Program Files");
    const QPoint centre = list->visualItemRect(list->item(row)).center();
    QTest::mouseMove(list->viewport(), centre);
    // A click takes the text over without an Enter reaching the key handler, so no new completion
    // reopens the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(box->Text(), "Program Files");
    EXPECT_FALSE(box->ListShown());
}

TEST_F(ComboForm, HoverHighlightsAndWheelScrollsTheList) {
    QStringList many;
    // Gives "item 00" to "item 39"; all begin with the text "item", and with five rows shown at
    // once the list has to scroll.
    for (int i = 0; i < 40; ++i) many << QStringLiteral("item %1").arg(i, 2, 10, QLatin1Char('0'));
    box->SetACItems(many);
    box->SetDropDownCount(5);
    box->SetText("item");
    box->ShowACList();
    ASSERT_TRUE(box->ListShown());
    QListWidget* list = box->DropDownList();
    const QPoint second = list->visualItemRect(list->item(1)).center();
    // Sent straight to the viewport, so the highlight does not depend on where the real pointer
    // is.
    QMouseEvent move(QEvent::MouseMove, second, list->viewport()->mapToGlobal(second), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &move);
    EXPECT_EQ(box->DropDownList()->HighlightedRow(), 1);

    // The pointer rests over the list's third row while the wheel turns over the box.
    const QPoint third = list->visualItemRect(list->item(2)).center();
    // The wheel event goes to the box, not the list, so the row to highlight afterwards has to
    // come from the real pointer position.
    QCursor::setPos(list->viewport()->mapToGlobal(third));
    const int before = list->verticalScrollBar()->value();
    const QPoint inBox(box->width() / 2, box->height() / 2);
    // An angle of -120 is one ordinary wheel notch towards the user, which scrolls the list down.
    QWheelEvent wheel(inBox, box->mapToGlobal(inBox), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(box, &wheel);
    const int after = list->verticalScrollBar()->value();
    EXPECT_GT(after, before);
    // The pointer stays still while the rows move under it, so the highlight must pass to the row
    // now at that point, beyond index 2.
    EXPECT_EQ(box->DropDownList()->HighlightedRow(), list->indexAt(third).row());
    EXPECT_GT(list->indexAt(third).row(), 2);
    EXPECT_EQ(box->Text(), "item");
    EXPECT_EQ(box->count(), 0);  // the box's own items are never stepped through
}

TEST_F(ComboForm, BeforeSelectCanKeepTheText) {
    box->SetACItems({"alpha", "alpine"});
    bool allow = false;
    QString offered;
    // The handler sees the chosen row's text first and answers through setText; false keeps the
    // typed text, yet the list still closes.
    box->OnBeforeACSelect = [&](TACComboBox*, const QString& selText, bool& setText) {
        offered = selText;
        setText = allow;
    };
    box->SetText("al");
    box->ShowACList();
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    EXPECT_EQ(offered, "alpha");
    EXPECT_EQ(box->Text(), "al");
    EXPECT_FALSE(box->ListShown());
}

TEST_F(ComboForm, CustomRuleNeedsItsHandler) {
    box->SetACType(actCustom);
    box->SetACItems({"one", "two", "three"});
    box->SetText("t");
    // Caught by hand because the message is checked as well as the type. FAIL leaves the test at
    // once if nothing is thrown.
    try {
        box->ShowACList();
        FAIL() << "no error";
    } catch (const EACComboBoxError& error) {
        EXPECT_STREQ(error.what(), "Event handler for OnCheckString is unassigned");
    }
    EXPECT_FALSE(box->ListShown());

    // Accepts entries ending in the last typed character: "e" keeps one and three and drops two.
    // back() needs a text that is not empty, which SetText provides before the list is built.
    box->OnCheckString = [](TACComboBox*, const QString& editText, const QString& s,
                            bool& addString) { addString = s.endsWith(editText.back()); };
    box->SetText("e");
    box->ShowACList();
    EXPECT_EQ(ListRows(*box), (QStringList{"one", "three"}));
}

TEST_F(ComboForm, EscWithTheListShownStaysInTheField) {
    // Esc only closes the list; the key goes no further, so a dialog would stay open.
    MakeFolderField();
    QChar seen;
    // Replaces the handler that MakeFolderField installed, so no completion runs and only the
    // character is recorded.
    box->OnKeyPress = [&](TACComboBox*, QChar& key) { seen = key; };
    box->SetACItems({root + "/a"});
    box->SetText(root);
    box->ShowACList();
    // Built by hand so that its accepted flag can be read after delivery; the text carries
    // character 27, which the handler is expected to see.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    QCoreApplication::sendEvent(box, &esc);
    EXPECT_TRUE(esc.isAccepted());
    EXPECT_EQ(seen, QChar(27));  // the handler still sees the character
    EXPECT_FALSE(box->ListShown());
}

}  // namespace
