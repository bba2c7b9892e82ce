#include "designer/catalogue/BackgroundYield.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace {

bool yieldEnabled = true;

} // namespace

void BackgroundYield()
{
    if (yieldEnabled && QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void BackgroundYieldEnabled(bool enabled)
{
    yieldEnabled = enabled;
}
