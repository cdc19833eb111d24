// The spin edit rules: a range clamps values set from code, no bounds accepts any integer, a
// text that is no number reports the lower bound.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <climits>
#include <memory>

#include "platform/ui/spin_edit.h"
#include "tests/support/test_application.h"

namespace {
// Checks TSpinEdit from both sides: values and text set from code, and keys typed into a visible
// box. Values from code are clamped at once, while typed text stays as it is until the box is left
// or Enter is pressed. A range of 0 to 0 stands for no bounds throughout.
auto& application = AddTestApplication<QApplication>("ui_spin_edit_test");
}  // namespace

TEST(TSpinEdit, ClampsCodeValuesIntoItsRangeOnly) {
    struct Case {
        int min, max, set, expected;
    };
    // In 5..100, 3 becomes 5 and 150 becomes 100. With 0..0, -7 and both ends of int pass
    // unchanged.
    const Case cases[] = {
        {5, 100, 3, 5},           {5, 100, 150, 100},       {5, 100, 85, 85},
        {10, 100, 150, 100},      {10, 100, -4, 10},        {0, 0, -7, -7},
        {0, 0, INT_MAX, INT_MAX}, {0, 0, INT_MIN, INT_MIN}, {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " <- " +
                     std::to_string(c.set));
        TSpinEdit edit;
        edit.SetRange(c.min, c.max);
        edit.SetValue(c.set);
        EXPECT_EQ(edit.Value(), c.expected);
        EXPECT_EQ(edit.Text(), QString::number(c.expected));
    }
}

TEST(TSpinEdit, TextThatIsNoNumberReportsTheLowerBound) {
    struct Case {
        int min, max;
        const char* text;
        int expected;
    };
    // "1e3" is not taken as an integer and gives the lower bound 10, while "300" is a number and
    // gives the upper bound 100. Spaces around 42 are ignored.
    const Case cases[] = {
        {5, 100, "abc", 5}, {5, 100, "", 5},    {10, 100, "1e3", 10}, {0, 0, "abc", 0},
        {0, 0, "-", 0},     {0, 0, " 42 ", 42}, {5, 100, "300", 100}, {0, 0, "-300", -300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TSpinEdit edit;
        edit.SetRange(c.min, c.max);
        // Differs from every expected result, so a value left over from before the text would be
        // noticed.
        edit.SetValue(50);
        edit.SetText(QString::fromUtf8(c.text));
        EXPECT_EQ(edit.Value(), c.expected);
    }
}

TEST(TSpinEdit, StepsByItsIncrementWithinItsRange) {
    TSpinEdit edit;
    edit.SetRange(5, 100);
    edit.SetIncrement(5);
    edit.SetValue(95);
    // 95 + 5 reaches 100 and the next step stays there; later two steps down take 85 to 75.
    edit.stepBy(1);
    EXPECT_EQ(edit.Value(), 100);
    edit.stepBy(1);
    EXPECT_EQ(edit.Value(), 100);
    edit.SetValue(85);
    edit.stepBy(-2);
    EXPECT_EQ(edit.Value(), 75);
}

// What the operator types is kept while typing and clamped when the box is left (by Tab or a
// click elsewhere) or confirmed with Enter: no keystroke of an out-of-range number is refused.
TEST(TSpinEdit, TypedNumbersAreClampedWhenTheBoxIsLeft) {
    struct Case {
        int min, max;
        const char* typed;
        int expected;
    };
    // "99999999999" does not fit an int but must still give the upper bound, not the lower one
    // used for text that is no number.
    const Case cases[] = {
        {10, 100, "150", 100}, {5, 100, "3", 5},     {10, 100, "55", 55},
        {0, 0, "12345", 12345}, {0, 0, "-20", -20}, {10, 100, "99999999999", 100},
    };
    for (const bool byEnter : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (byEnter ? " + Enter" : " + focus out"));
            QWidget window;
            auto* edit = new TSpinEdit(&window);
            edit->SetRange(c.min, c.max);
            edit->SetValue(c.min == 0 ? 7 : c.min);
            // Gives the focus somewhere to go when the box is left.
            auto* other = new QLineEdit(&window);
            other->move(0, 40);
            window.show();
            window.activateWindow();
            // Keyboard focus needs an active window.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            edit->setFocus();
            // Selected so that the typed text replaces the starting value.
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromUtf8(c.typed));
            EXPECT_EQ(edit->Text(), QString::fromUtf8(c.typed));  // nothing refused
            if (byEnter)
                QTest::keyClick(edit, Qt::Key_Return);
            else
                other->setFocus();
            EXPECT_EQ(edit->Value(), c.expected);
            EXPECT_EQ(edit->Text(), QString::number(c.expected));
        }
    }
}
