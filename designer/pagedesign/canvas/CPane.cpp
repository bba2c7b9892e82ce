// The page canvas's set-up: its events, Init and Reset.
#include "designer/pagedesign/canvas/CPane.h"

#include "designer/pagedesign/canvas/Cam.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "ravik/ui/DesktopSlider.h"
#include "ravik/ui/DragItem.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

CPane::CPane()
{
    Paint.AddHandler([this](ravik::DesktopCanvas&, ravik::Graphics& g) { Event_Paint(g); });
    MouseDown.AddHandler([this](ravik::DesktopCanvas&, int x, int y) { return Event_MouseDown(x, y); });
    MouseDrag.AddHandler([this](ravik::DesktopCanvas&, int x, int y) { Event_MouseDrag(x, y); });
    MouseUp.AddHandler([this](ravik::DesktopCanvas&, int x, int y) { Event_MouseUp(x, y); });
    DropObject.AddHandler(
        [this](ravik::DesktopCanvas&, ravik::DragItem& item, ravik::DragItem::Types) { Event_DropObject(item); });
    KeyDown.AddHandler([this](ravik::DesktopCanvas&, QString const& key) { return Event_KeyDown(key); });
}

CPane::~CPane() = default;

void CPane::Init(QString const& mode)
{
    // Runs before the project is replaced, so presentPage does not go on pointing at a page of the
    // old design.
    Reset();
    pageProject = std::make_shared<CPageProject>();
    pageProject->designerType = mode;
    CamManager = std::make_shared<Cam>();
    // weak_from_this finds an owner only once a shared_ptr holds the canvas. Init must therefore
    // run after construction has finished; earlier, the camera wrapper would be given a null pane.
    CamManager->pane = std::static_pointer_cast<CPane>(weak_from_this().lock());
}

void CPane::Reset()
{
    // The page and both indices are cleared before the refresh at the end, so that the repaint
    // already finds no page.
    presentPage = nullptr;
    selectedPageIndex = -1;
    selectedElementIndex = -1;
    magnify = 1.0;
    Refresh(true);
}

std::shared_ptr<CPageElement> CPane::selectedElement() const
{
    // The index is a public member and may be stale, so it is checked on each call. The test for
    // negative values must precede the cast to size_t, which would turn -1 into a huge index.
    if (!presentPage || selectedElementIndex < 0
        || selectedElementIndex >= std::int64_t(presentPage->arrayElements.size()))
        return nullptr;
    return presentPage->arrayElements[size_t(selectedElementIndex)];
}
