#pragma once

#include <Qt>

namespace ravik {

// The state of the modifier keys. While the framework delivers an input
// event the state is the one that event carries; otherwise the keyboard is
// asked. The Command key is Ctrl, the Option key Alt.
class Keyboard {
public:
    static bool CommandKey();
    static bool ShiftKey();
    static bool OptionKey();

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
