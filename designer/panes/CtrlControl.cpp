/*
 * Runs a pane's setup once, before it first takes values or when it opens, whichever comes first,
 * and holds refreshing_ true while Refresh runs Event_Update.
 */
#include "designer/panes/CtrlControl.h"

#include "ravik/core/Dictionary.h"
#include "ravik/ui/Picture.h"

CtrlControl::CtrlControl(int width, int height)
    : ravik::DesktopContainer(width, height)
{
}

void CtrlControl::Read(std::shared_ptr<ravik::Dictionary> const& values)
{
    setUpOnce();
    Event_Read(values);
}

void CtrlControl::Update(std::shared_ptr<ravik::Dictionary> const& values)
{
    setUpOnce();
    Event_Update(values);
}

void CtrlControl::Refresh(std::shared_ptr<ravik::Dictionary> const& values)
{
    setUpOnce();
    refreshing_ = true;
    try {
        Event_Update(values);
    } catch (...) {
        refreshing_ = false;
        throw;
    }
    refreshing_ = false;
}

void CtrlControl::open()
{
    ravik::DesktopContainer::open();
    setUpOnce();
}

void CtrlControl::setUpOnce()
{
    if (setUp_)
        return;
    // Set before the event, so a Read or Update made from within Event_Opening does not start it
    // again.
    setUp_ = true;
    Event_Opening();
}
