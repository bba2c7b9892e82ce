// The framework's key text of the platform's key events, and the modifier
// state that input events set for their handlers.
#include "ravik/ui/Keyboard.h"

#include "tests/support/qt/QtTest.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace ravik;

namespace {

// Feeds made-up key presses to KeyText. Keys that type nothing must get a fixed control character,
// ordinary keys keep their text, and keys such as F5 or Shift alone give an empty string.
TEST(KeyboardTest, KeysWithoutTextBecomeTheFrameworksControlCharacters)
{
    // These are plain tests without the QtTest fixture, so they ask for the application
    // themselves.
    qvtest::qtApp();
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        QString expected;
    };
    auto const code = [](int c) { return QString(QChar(char16_t(c))); };
    // With Ctrl held the answer must come from the key, not from the platform's text: Ctrl+A types
    // code 1, which is what Home stands for here. The letter is lower case even with Shift, so
    // Ctrl+Shift+Z gives z.
    Case const cases[] = {
        {Qt::Key_Backspace, {}, "\b", code(8)},
        {Qt::Key_Tab, {}, "\t", code(9)},
        {Qt::Key_Backtab, Qt::ShiftModifier, {}, code(9)},
        {Qt::Key_Return, {}, "\r", code(13)},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", code(13)},
        {Qt::Key_Escape, {}, code(27), code(27)},
        {Qt::Key_Left, {}, {}, code(28)},
        {Qt::Key_Right, {}, {}, code(29)},
        {Qt::Key_Up, {}, {}, code(30)},
        {Qt::Key_Down, {}, {}, code(31)},
        {Qt::Key_Delete, {}, code(127), code(127)},
        {Qt::Key_Home, {}, {}, code(1)},
        {Qt::Key_End, {}, {}, code(4)},
        {Qt::Key_PageUp, {}, {}, code(11)},
        {Qt::Key_PageDown, {}, {}, code(12)},
        {Qt::Key_A, {}, "a", "a"},
        {Qt::Key_A, Qt::ShiftModifier, "A", "A"},
        // With Command (Ctrl) the platform types control characters.
        {Qt::Key_A, Qt::ControlModifier, code(1), "a"},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, code(26), "z"},
        {Qt::Key_7, Qt::ControlModifier, {}, "7"},
        {Qt::Key_Left, Qt::ControlModifier, {}, code(28)},
        {Qt::Key_BraceLeft, {}, "{", "{"},
        {Qt::Key_F5, {}, {}, ""},
        {Qt::Key_Shift, Qt::ShiftModifier, {}, ""},
    };
    for (Case const& c : cases) {
        QKeyEvent const event(QEvent::KeyPress, c.key, c.modifiers, c.text);
        EXPECT_EQ(Keyboard::KeyText(event), c.expected) << std::hex << c.key;
    }
}

// Scopes nest like a stack: creating one replaces the modifiers, and its end brings back those
// before it.
TEST(KeyboardTest, AnEventScopeSetsTheModifiersForItsLifetime)
{
    qvtest::qtApp();
    {
        // The scope needs a name; an unnamed one would end with its own statement.
        Keyboard::EventScope const outer(Qt::ControlModifier);
        EXPECT_TRUE(Keyboard::CommandKey());
        EXPECT_FALSE(Keyboard::ShiftKey());
        {
            Keyboard::EventScope const inner(Qt::ShiftModifier | Qt::AltModifier);
            // Command is off although the outer scope is still alive, so the inner modifiers
            // replace the outer ones and are not added to them.
            EXPECT_FALSE(Keyboard::CommandKey());
            EXPECT_TRUE(Keyboard::ShiftKey());
            EXPECT_TRUE(Keyboard::OptionKey());
        }
        EXPECT_TRUE(Keyboard::CommandKey());
    }
}

} // namespace
