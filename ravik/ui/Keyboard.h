#pragma once

#include <QString>
#include <Qt>

class QKeyEvent;

namespace ravik {

// The state of the modifier keys. While the framework delivers an input
// event the state is the one that event carries; otherwise the keyboard is
// asked. The Command key is Ctrl, the Option key Alt.
class Keyboard {
public:
    static bool CommandKey();
    static bool ShiftKey();
    static bool OptionKey();

    // The framework's text of a key: the character it types, or for keys
    // without one a control character: Backspace 8, Tab 9 (also with Shift),
    // Return and the keypad's Enter 13, Escape 27, Left 28, Right 29, Up 30,
    // Down 31, Delete 127, Home 1, End 4, Page Up 11, Page Down 12. With
    // Command held a letter is its lower-case character and another key its
    // own character, as if Command were not held. Empty for a key that gives
    // no text (a modifier alone, a function key).
    static QString KeyText(QKeyEvent const& event);

    // Makes the modifiers of the input event being delivered the state for
    // the object's lifetime.
    class EventScope {
    public:
        explicit EventScope(Qt::KeyboardModifiers modifiers);
        ~EventScope();
        EventScope(EventScope const&) = delete;
        EventScope& operator=(EventScope const&) = delete;

    private:
        Qt::KeyboardModifiers saved_;
        bool hadSaved_;
    };

private:
    static Qt::KeyboardModifiers modifiers();
};

} // namespace ravik
