/*
 * Answers which modifier keys count as held and turns a key event into text. One static record
 * holds the modifiers of the event being delivered: scopes set it and put it back, and the key
 * queries read it, asking the platform when no scope is active.
 */
#include "ravik/ui/Keyboard.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace ravik {

namespace {

struct EventModifiers {
    bool active = false;
    Qt::KeyboardModifiers modifiers;
};

EventModifiers& current()
{
    static EventModifiers state;
    return state;
}

} // namespace

// Keeps the previous modifiers and active flag, so scopes can nest: an inner one's end brings back
// the outer one's state, and the outermost's end makes the record inactive again. They must
// therefore end in the reverse order of their making.
Keyboard::EventScope::EventScope(Qt::KeyboardModifiers modifiers)
    : saved_(current().modifiers)
    , hadSaved_(current().active)
{
    current() = {true, modifiers};
}

Keyboard::EventScope::~EventScope()
{
    current() = {hadSaved_, saved_};
}

Qt::KeyboardModifiers Keyboard::modifiers()
{
    if (current().active)
        return current().modifiers;
    return QGuiApplication::queryKeyboardModifiers();
}

QString Keyboard::KeyText(QKeyEvent const& event)
{
    auto const control = [](int code) { return QString(QChar(char16_t(code))); };
    switch (event.key()) {
    case Qt::Key_Backspace: return control(8);
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return control(9);
    case Qt::Key_Return:
    case Qt::Key_Enter: return control(13);
    case Qt::Key_Escape: return control(27);
    case Qt::Key_Left: return control(28);
    case Qt::Key_Right: return control(29);
    case Qt::Key_Up: return control(30);
    case Qt::Key_Down: return control(31);
    case Qt::Key_Delete: return control(127);
    case Qt::Key_Home: return control(1);
    case Qt::Key_End: return control(4);
    case Qt::Key_PageUp: return control(11);
    case Qt::Key_PageDown: return control(12);
    default: break;
    }
    // With Ctrl held the platform types control characters; the framework
    // gives the key's own character.
    int const key = event.key();
    // Ctrl+A arrives with key 0x41 and gives "a", with Shift held or not; Ctrl+1 gives "1". Keys
    // outside printable ASCII fall through to the event's own text.
    if (event.modifiers().testFlag(Qt::ControlModifier) && key >= 0x20 && key <= 0x7E) {
        QChar const c{char16_t(key)};
        return QString(c.isLetter() ? c.toLower() : c);
    }
    return event.text();
}

bool Keyboard::CommandKey()
{
    return modifiers().testFlag(Qt::ControlModifier);
}

bool Keyboard::ShiftKey()
{
    return modifiers().testFlag(Qt::ShiftModifier);
}

bool Keyboard::OptionKey()
{
    return modifiers().testFlag(Qt::AltModifier);
}

} // namespace ravik
