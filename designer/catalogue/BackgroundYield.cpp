#include "designer/catalogue/BackgroundYield.h"

#include <QCoreApplication>

void BackgroundYield()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}
