/*
 * Shows a driver's values in a list and its position as a static map beside it. New values fill
 * the list first; then the stored key and, on an update, the coordinates decide whether the viewer
 * gets a map, an explanatory page or nothing new. mapAddress_ remembers the address last loaded
 * and links these paths: a running refresh compares against it to avoid fetching the same map
 * again, and the explanatory pages clear it.
 */
#include "designer/panes/Ctrl_GPS.h"

#include "designer/app/Commands.h"
#include "designer/catalogue/MapAddress.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winAsk.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/viewers/winHTML.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopHTMLViewer.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuItem.h"

namespace {

// The pane is 400 wide instead of 250, so the button (211 to 361) and the icon (227 to 377) move
// by the same 150 and keep their distance from the right edge. The list ends at 150, which leaves
// the viewer the space from 153 to 357.
Ctrl_Master::PaneLayout gpsLayout()
{
    Ctrl_Master::PaneLayout layout;
    layout.width = Ctrl_GPS::PaneWidth;
    layout.listWidth = 140;
    layout.buttonLeft = 361;
    layout.iconLeft = 377;
    return layout;
}

QString const MapKeyPreference = QStringLiteral("GoogleApiKey");
// Serves twice in Cmd_AskKey: as the text offered in the dialog and as the value that means
// nothing was entered, so both uses must share this constant.
QString const KeyInvitation = QStringLiteral("Enter Key here");
// Where keys for the static map service are made.
QString const MapConsolePage = QStringLiteral("https://console.cloud.google.com/google/maps-apis/credentials");

// A coordinate as a number; nullopt for anything else.
std::optional<double> gpsNumber(ravik::Variant const& value)
{
    if (value.IsNumeric())
        return value.DoubleValue();
    // Text is accepted as well as numbers. Surrounding blanks are cut off and the decimal sign
    // must be a point: " 47.5 " gives 47.5, while "47,5" gives nullopt.
    if (value.Type() == ravik::Variant::TypeString) {
        bool ok = false;
        double const number = value.StringValue().trimmed().toDouble(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

} // namespace

// Built from MapConsolePage during static initialisation, so that constant has to stay defined
// above this one in the same file.
QString const Ctrl_GPS::MissingKeyPage =
    QStringLiteral("<html><body><font size=2><b>Google maps api key missing</b><br><font size=2>Go to the menu on the "
                   "right and select \"Enter Google API Key\"A google maps api key can be obtained for free at ")
    + MapConsolePage + QStringLiteral("</font></body></html>");
QString const Ctrl_GPS::NoValidDataPage =
    QStringLiteral("<html><body><font size=2><b>No valid data</b><br></font></body></html>");
QString const Ctrl_GPS::MissingKeyStatus =
    QStringLiteral("No Google API Key found. Go to GPS-FunctionMenu-Enter Google API Key.");

Ctrl_GPS::Ctrl_GPS()
    : Ctrl_Master(gpsLayout())
{
    // The viewer is locked left and right, so its width follows the pane. Its current size goes
    // into the map address, so a resized pane asks for a different map.
    int const frameTop = GroupBox1()->Top();
    HTMLViewer1_ = GroupBox1()->NewControl<ravik::DesktopHTMLViewer>(QStringLiteral("HTMLViewer1"), 153, 36 - frameTop, 204, 104);
    HTMLViewer1_->LockLeft(true);
    HTMLViewer1_->LockTop(false);
    HTMLViewer1_->LockRight(true);
    HTMLViewer1_->LockBottom(true);
}

std::shared_ptr<CtrlControl> Ctrl_GPS::Get_NewControl()
{
    return std::make_shared<Ctrl_GPS>();
}

QString Ctrl_GPS::MapKey()
{
    // Without a preferences object the key counts as missing.
    return Globals::Prefs ? Globals::Prefs->GetString(MapKeyPreference, QString()) : QString();
}

bool Ctrl_GPS::IsValidPosition(ravik::Variant const& latitude, ravik::Variant const& longitude)
{
    std::optional<double> const lat = gpsNumber(latitude);
    std::optional<double> const lon = gpsNumber(longitude);
    // The limits themselves are valid: 90 and -180 pass, 90.1 does not. "nan" parses as a number,
    // but every comparison with it is false, so it is rejected here too.
    return lat && lon && *lat >= -90 && *lat <= 90 && *lon >= -180 && *lon <= 180;
}

void Ctrl_GPS::ShowMissingKey()
{
    // The viewer no longer shows a map, so the remembered address must go. Otherwise a refresh at
    // the same position would find it unchanged and leave this page standing.
    mapAddress_.clear();
    HTMLViewer1_->LoadPage(MissingKeyPage);
    ravik::DesktopWindow::Implicit<winQVDesigner>()->lblInfo()->Text(MissingKeyStatus);
}

void Ctrl_GPS::LoadMap()
{
    mapAddress_ = Globals::Get_MapURL(Globals::qvGlobals, deviceName, driverName, HTMLViewer1_->Width(),
                                      HTMLViewer1_->Height());
    HTMLViewer1_->LoadURL(mapAddress_);
}

void Ctrl_GPS::Event_Update(std::shared_ptr<ravik::Dictionary> const& values)
{
    // Focus and keyboard are handled before the values are tested, so an update without values
    // still refreshes them.
    ShowFocus();
    if (TakesKeyboard())
        BoxData()->SetFocus();
    if (!values)
        return;
    // The list is filled ahead of the key and position checks, so the values show even when no map
    // can.
    BoxData_Show(values);
    if (MapKey().isEmpty()) {
        ShowMissingKey();
        return;
    }
    ravik::Variant const latitude(QStringLiteral("latitude"));
    ravik::Variant const longitude(QStringLiteral("longitude"));
    // Values lacking a coordinate leave the viewer as it is; only coordinates that are present but
    // invalid bring up the no-data page.
    if (!values->HasKey(latitude) || !values->HasKey(longitude))
        return;
    if (!IsValidPosition(values->Value(latitude), values->Value(longitude))) {
        mapAddress_.clear();
        HTMLViewer1_->LoadPage(NoValidDataPage);
        return;
    }
    // Values that keep coming fetch no map while the position stays.
    if (Refreshing()
        && Globals::Get_MapURL(Globals::qvGlobals, deviceName, driverName, HTMLViewer1_->Width(), HTMLViewer1_->Height())
               == mapAddress_)
        return;
    // Reached when the address has changed, or outside a refresh, where even an unchanged address
    // is loaded again.
    LoadMap();
}

void Ctrl_GPS::Event_Read(std::shared_ptr<ravik::Dictionary> const& values)
{
    if (!values)
        return;
    BoxData_Show(values);
    // A read compares no addresses: with a key stored, the map is loaded each time.
    if (MapKey().isEmpty())
        ShowMissingKey();
    else
        LoadMap();
}

void Ctrl_GPS::MenuFunctions_Show()
{
    auto menu = std::make_shared<ravik::DesktopMenuItem>();
    QStringList entries;
    // "Show Map" is offered only if a key is stored at the moment the menu is built.
    if (!MapKey().isEmpty())
        entries << QStringLiteral("Show Map") << ravik::DesktopMenuItem::TextSeparator;
    entries << QStringLiteral("Read") << ravik::DesktopMenuItem::TextSeparator << QStringLiteral("Enter Google API Key")
            << ravik::DesktopMenuItem::TextSeparator;
    for (QString const& entry : entries)
        menu->AddMenu(std::make_shared<ravik::DesktopMenuItem>(entry));
    menu->AddMenu(CommandsEntry());
    btnFunctions()->Menu(menu);
}

bool Ctrl_GPS::MenuFunctions_Own(ravik::DesktopMenuItem& item)
{
    QString const text = item.Text();
    if (ravik::same(text, QStringLiteral("Enter Google API Key"))) {
        Cmd_AskKey();
    } else if (ravik::same(text, QStringLiteral("Show Map"))) {
        auto window = ravik::DesktopWindow::Implicit<winHTML>();
        // The window gets its own address for 600 by 600; mapAddress_ keeps describing the pane's
        // viewer.
        window->Init(QStringLiteral("Map"), Globals::Get_MapURL(Globals::qvGlobals, deviceName, driverName, 600, 600),
                     QString());
        window->Show();
    } else if (ravik::same(text, QStringLiteral("Read"))) {
        Commands::Cmd_Read(deviceName, driverName, self());
    } else {
        // False passes the entry back to MenuFunctions_Action, which sends its text to the driver
        // as a command.
        return false;
    }
    return true;
}

void Ctrl_GPS::Cmd_AskKey()
{
    ravik::DesktopWindow::Implicit<winAsk>()->Cmd_Ask(QStringLiteral("Google API Key"),
                                                      QStringLiteral("Enter the Google api key"), KeyInvitation, true);
    // dState is shared by the dialogs, so the answer is copied before another one can overwrite
    // it.
    QString const answer = Globals_lib::dState;
    // OK on the untouched invitation is no key either.
    if (answer.isEmpty() || answer == KeyInvitation || !Globals::Prefs)
        return;
    Globals::Prefs->SetString(MapKeyPreference, answer);
}
