/*
 * Creates one separator that fills its container and is locked to all four sides.
 */
#include "designer/ui/conSep.h"

using namespace ravik;

conSep::conSep()
    : DesktopContainer(20, 30)
{
    LockLeft(true);
    LockTop(true);

    btnSep_ = NewControl<DesktopSeparator>(QStringLiteral("BtnSep"), 0, 0, 20, 30);
    btnSep_->LockLeft(true);
    btnSep_->LockTop(true);
    btnSep_->LockRight(true);
    btnSep_->LockBottom(true);
    btnSep_->Visible(false);
}
