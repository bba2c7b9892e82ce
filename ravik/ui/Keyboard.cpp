#include "ravik/ui/Keyboard.h"

#include <QGuiApplication>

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
