#include "ravik/ui/ContextualClick.h"

#include <QGuiApplication>

namespace ravik {

namespace {

// -1 while no press is being delivered by a scope, else 0 or 1.
int& deliveredPress()
{
    static int state = -1;
    return state;
}

} // namespace

bool IsContextualClick()
{
    if (deliveredPress() >= 0)
        return deliveredPress() == 1;
    return QGuiApplication::mouseButtons().testFlag(Qt::RightButton);
}

bool IsMouseButtonDown()
{
    return QGuiApplication::mouseButtons() != Qt::NoButton;
}

ContextualClickScope::ContextualClickScope(bool contextual)
    : saved_(deliveredPress())
{
    deliveredPress() = contextual ? 1 : 0;
}

ContextualClickScope::~ContextualClickScope()
{
    deliveredPress() = saved_;
}

} // namespace ravik
