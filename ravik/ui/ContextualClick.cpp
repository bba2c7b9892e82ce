#include "ravik/ui/ContextualClick.h"

#include <QGuiApplication>

namespace ravik {

bool IsContextualClick()
{
    return QGuiApplication::mouseButtons().testFlag(Qt::RightButton);
}

bool IsMouseButtonDown()
{
    return QGuiApplication::mouseButtons() != Qt::NoButton;
}

} // namespace ravik
