/*
 * Sets up the LED designer's window, puts it in order around a design and finds the model objects
 * behind its list rows. The constructor builds controls and handlers; Init later hands the canvas
 * a design, and the rest of the code reads the design from there. Row lookups go from a row's tag
 * to an index and on to a frame, layer or sequence, and throw when the design has none there.
 * Closing asks about unsaved changes first, then stops running work and stores the window's size
 * and file path.
 */
#include "designer/leddesign/winDesignerPixel.h"

#include "designer/core/Globals.h"
#include "designer/dialogs/WindowSettings.h"
#include "designer/json/CDictProperty.h"
#include "designer/leddesign/CFrame.h"
#include "designer/leddesign/CLayer.h"
#include "designer/leddesign/CNeoProject.h"
#include "designer/leddesign/CPaneNeo.h"
#include "designer/leddesign/CSequence.h"
#include "designer/menus/MenuBars.h"
#include "designer/prefs/CPrefs.h"
#include "designer/ui/Ctrl_ToolPane.h"
#include "designer/viewers/winPicture.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuBar.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/PagePanel.h"

winDesignerPixel::winDesignerPixel()
    : SecondaryWindow(PrefsKey)
    , dictInspect(std::make_shared<ravik::Dictionary>())
    , dictProperty(std::make_shared<CDictProperty>())
{
    Layout();
    CreateControls();
    AddMenuHandlers();
    CancelClosing.AddHandler([this] { return Event_CancelClosing(); });
    Opening.AddHandler([this] { Event_Opening(); });
}

winDesignerPixel::~winDesignerPixel() = default;

void winDesignerPixel::Layout()
{
    WindowSettings{QStringLiteral("Untitled"), Types::Document, 968, 558, 64, 64, true, true, Locations::MainScreen}
        .applyTo(*this);
    MenuBar(MBDesignerPix::Instance());
}

void winDesignerPixel::CreateControls()
{
    _CreateControls0();
}

void winDesignerPixel::Event_Opening() {}

QPoint winDesignerPixel::DefaultPlace() const
{
    QRect const area = PlacementArea();
    // Half the window's size comes off the area's centre: in a 1920 × 1080 area at 0,0 the centre
    // is 959,539, so a 968 × 558 window goes to 475,260.
    return area.center() - QPoint(Width() / 2, Height() / 2);
}

void winDesignerPixel::PlaceWindow()
{
    // The base class places the window first and the kept size is applied after it; a size not
    // stored yet falls back to the current one.
    SecondaryWindow::PlaceWindow();
    if (!Globals::Prefs)
        return;
    Width(int(Globals::Prefs->GetInteger(PrefsKey + QStringLiteral("_Width"), Width())));
    Height(int(Globals::Prefs->GetInteger(PrefsKey + QStringLiteral("_Height"), Height())));
}

bool winDesignerPixel::Event_CancelClosing()
{
    // The meaning turns round here: true from this handler keeps the window open, while true from
    // MaySetDesignAside lets the design go.
    return !MaySetDesignAside();
}

void winDesignerPixel::Event_Closing()
{
    // Both are ended ahead of the preferences check, so they stop even when there are no
    // preferences to write.
    endLiveRun();
    stopInstall(QString());
    if (!Globals::Prefs)
        return;
    Globals::Prefs->SetInteger(PrefsKey + QStringLiteral("_Width"), Width());
    Globals::Prefs->SetInteger(PrefsKey + QStringLiteral("_Height"), Height());
    // Without a file the stored path stays as it was; Cmd_DesignNew is what empties it.
    if (pFile)
        Globals::Prefs->SetString(LastWorkFileKey, pFile->NativePath());
    if (auto* prefs = dynamic_cast<CPrefs*>(Globals::Prefs.get()))
        prefs->Write();
}

void winDesignerPixel::Init(std::int64_t rows, std::int64_t columns, std::shared_ptr<CNeoProject> const& project)
{
    // A design made anew has no file of its own.
    if (!project)
        pFile = nullptr;
    Title(WindowTitle);
    Init_Toolbar();
    pane_->magnify = 1.0;
    // Has to stay ahead of the list and inspector steps: the test of arraySequences below uses
    // neoProject without a null check.
    pane_->Init(rows, columns, project);
    pane_->SelectFrame(0);
    pane_->Enabled(true);
    pagePanel1_->Enabled(true);
    BoxFrames_Init();
    BoxFrames_Show(-1);
    BoxInspector_Init();
    BoxInspector_Change(QStringLiteral("Project"));
    BoxInspector_Show();
    BoxSequencer_Init();
    if (!pane_->neoProject->arraySequences.empty())
        BoxSequencer_Show(-1);
    else
        boxSequencer_->RemoveAllRows();
    // Taken after the setup, so whatever the steps above changed in the design belongs to its
    // starting state, and the reopen below finds nothing unsaved to ask about.
    markClean();
    // The last work file reopens at the first opening only, never over a
    // design the window shows.
    bool const first = !initialised_;
    // Set before the reopen because Cmd_DesignOpen comes back into Init, and that inner call must
    // already count as a later one.
    initialised_ = true;
    if (first)
        reopenLastWorkFile();
}

void winDesignerPixel::Cmd_LayoutIDView()
{
    pane_->designMode = QStringLiteral("LayoutIDs");
    pane_->Refresh();
}

CNeoProject& winDesignerPixel::project() const
{
    if (!pane_->neoProject)
        throw ravik::NilObjectException(QStringLiteral("the LED designer holds no design"));
    return *pane_->neoProject;
}

std::int64_t winDesignerPixel::tagOf(ravik::DesktopListBox const& list, int row)
{
    return list.RowTagAt(row).Int64Value();
}

// The reference returned shares no ownership, so it must not be kept across a change that drops
// the frame from the design.
CFrame& winDesignerPixel::frameOfTag(int row) const
{
    std::int64_t const index = tagOf(*boxFrames_, row);
    std::shared_ptr<CFrame> const frame = project().Frame_Get(index);
    if (!frame)
        throw ravik::NilObjectException(QStringLiteral("the design has no frame %1").arg(index));
    return *frame;
}

CLayer& winDesignerPixel::layerOfRow(int row, int parent) const
{
    std::int64_t const index = tagOf(*boxFrames_, row);
    std::shared_ptr<CLayer> const layer = frameOfTag(parent).Layer_Get(index);
    if (!layer)
        throw ravik::NilObjectException(QStringLiteral("the frame has no layer %1").arg(index));
    return *layer;
}

CLayer& winDesignerPixel::layerSelectingFrame(int row, int parent)
{
    // Called only for its exception: a tag without a frame throws before the canvas's selection
    // moves. A missing layer throws after it has moved.
    frameOfTag(parent);
    pane_->selectedFrameIndex = tagOf(*boxFrames_, parent);
    return layerOfRow(row, parent);
}

CSequence& winDesignerPixel::sequenceAt(std::int64_t index) const
{
    std::shared_ptr<CSequence> const sequence = project().Sequence_Get(index);
    if (!sequence)
        throw ravik::NilObjectException(QStringLiteral("the design has no sequence %1").arg(index));
    return *sequence;
}

void winDesignerPixel::reExpand(ravik::DesktopListBox& list, int row)
{
    list.RowExpandedAt(row, false);
    list.RowExpandedAt(row, true);
}

bool winDesignerPixel::pictureViewerChecked() const
{
    std::shared_ptr<ravik::DesktopMenuBar> const bar = MenuBar();
    std::shared_ptr<ravik::DesktopMenuItem> const item = bar ? bar->FindItem(QStringLiteral("ToolsPictureViewer")) : nullptr;
    return item && item->HasCheckMark();
}

void winDesignerPixel::showPicture(QString const& name, std::shared_ptr<ravik::Picture> const& picture) const
{
    // The viewer is asked for only while its menu item is checked; a missing bar or item counts as
    // unchecked.
    if (pictureViewerChecked())
        ravik::DesktopWindow::Implicit<winPicture>()->Init(name, picture);
}
