#include "designer/panes/Ctrl_Controls.h"

#include "designer/json/DictionaryHelpers.h"
#include "designer/panes/ControlsFollower.h"
#include "designer/panes/CtrlControl.h"
#include "designer/panes/Ctrl_Master.h"
#include "designer/panes/PaneFactory.h"
#include "designer/panes/PaneProtocol.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopScrollbar.h"

namespace {

// Layout of the panes, in pixels: margins and gaps, and the standard pane
// height, which is the scroll step; a row counts with its gap.
constexpr int ControlsMargin = 5;
constexpr int ControlsGap = 5;
constexpr int ControlsPaneHeight = Ctrl_Master::DesignHeight;

// An entry taken as a Dictionary: nullptr for nothing, IllegalCastException
// for anything else.
std::shared_ptr<ravik::Dictionary> controlsDictionary(ravik::Variant const& value)
{
    if (value.IsNull())
        return nullptr;
    if (!value.IsA<ravik::Dictionary>())
        throw ravik::IllegalCastException(QStringLiteral("a driver entry holds no map"));
    return value.ObjectValue<ravik::Dictionary>();
}

} // namespace

Ctrl_Controls::Ctrl_Controls()
    : RowsPage(DesignWidth, DesignHeight)
    , follower_(std::make_shared<ControlsFollower>(*this))
{
}

void Ctrl_Controls::Init(QString const& device, std::shared_ptr<ravik::Dictionary> const& driverTypes,
                         QString const& driver)
{
    Reset();
    // The drivers map is read by plain keys: the device key names an entry
    // of the mirror, never a path.
    std::shared_ptr<ravik::Dictionary> const drivers = PaneProtocol::DictionaryOf(PaneProtocol::DriversMap(device));
    if (!drivers)
        return;
    for (ravik::Variant const& key : drivers->Keys()) {
        QString const name = key.StringValue();
        std::shared_ptr<ravik::Dictionary> const entry = controlsDictionary(drivers->Value(key));
        ravik::Variant const idKey(QStringLiteral("driverID"));
        if (!entry || !entry->HasKey(ravik::Variant(QStringLiteral("var"))) || !entry->HasKey(idKey))
            continue;
        QString const typeName =
            driverTypes ? Globals::Dictionary_FindKeyByValue(driverTypes, entry->Value(idKey).StringValue()) : QString();
        std::shared_ptr<CtrlControl> const pane = NewControl(device, name, typeName, entry);
        if (!pane)
            continue;
        if (ravik::same(name, driver))
            pane->hasFocus = true;
        arrayCtrl.push_back(pane);
    }
    Cmd_ControlsShow();
    follower_->Follow(device);
}

std::shared_ptr<CtrlControl> Ctrl_Controls::NewControl(QString const& device, QString const& driver,
                                                       QString const& typeName,
                                                       std::shared_ptr<ravik::Dictionary> const& entry)
{
    std::shared_ptr<ravik::Dictionary> const values = controlsDictionary(entry->Value(ravik::Variant(QStringLiteral("var"))));
    std::int64_t const id = entry->Value(ravik::Variant(QStringLiteral("driverID"))).Int64Value();
    std::shared_ptr<CtrlControl> const pane = Globals::Driver_GetControl(id);
    if (!pane)
        return nullptr;
    pane->driverID = id;
    pane->driverType = typeName;
    pane->deviceName = device;
    pane->driverName = driver;
    pane->SetBounds(0, 0, pane->Width(), pane->Height());
    pane->StatusText.AddHandler([this](QString const& text) { StatusText.Raise(text); });
    GroupBox1()->AddControl(pane);
    try {
        pane->Update(values);
    } catch (...) {
        // A pane that cannot show its driver does not stay behind in the
        // frame, out of reach of Reset.
        pane->Close();
        throw;
    }
    return pane;
}

void Ctrl_Controls::Cmd_ControlsShow()
{
    runLayout();
}

void Ctrl_Controls::Layout()
{
    int const frameWidth = GroupBox1()->Width();
    int const visibleRows = int(GroupBox1()->Height() / double(ControlsPaneHeight + ControlsGap));
    int rows = 1;
    int const scrolled = ScrollBar1()->Value();
    int y = scrolled > 0 ? ControlsMargin - scrolled * ControlsPaneHeight : ControlsMargin;
    int x = ControlsMargin;
    for (std::size_t i = 0; i < arrayCtrl.size(); ++i) {
        CtrlControl& pane = *arrayCtrl[i];
        pane.SetBounds(x, y, pane.Width(), pane.Height());
        pane.Visible(true);
        x += pane.Width() + ControlsGap;
        // The first pane of a row always stays in it, however wide.
        if (i + 1 < arrayCtrl.size()) {
            CtrlControl const& next = *arrayCtrl[i + 1];
            if (frameWidth < x + next.Width()) {
                x = ControlsMargin;
                y += next.Height() + ControlsGap;
                ++rows;
            }
        }
    }
    setOverflow(rows - visibleRows);
    Show_Logo(arrayCtrl.empty());
}

void Ctrl_Controls::Reset()
{
    follower_->Follow(QString());
    clearScrollBar();
    for (std::shared_ptr<CtrlControl> const& pane : arrayCtrl)
        pane->Close();
    arrayCtrl.clear();
    Show_Logo(true);
}
