/*
 * Creates, opens and saves designs, and guards unsaved work on the way. A design counts as changed
 * when its text from DesignFile differs from cleanText_, which markClean renews after a successful
 * open or write. New and Open first pass through MaySetDesignAside, which may itself run a save
 * and stops them if that fails. The mode of the window selects file type, proposed name and canvas
 * size, while pFile holds the file that a plain Save writes to.
 */
#include "designer/pagedesign/winDesignerDisplay.h"

#include "designer/core/FileTypes.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winMsg.h"
#include "designer/pagedesign/DesignFile.h"
#include "designer/pagedesign/PreferencesFile.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"

#include <QDateTime>

using ravik::same;

namespace {

bool isMode(QString const& type)
{
    for (char const* known : {"Display", "Mobile", "Dashboard"})
        if (type == QLatin1String(known))
            return true;
    return false;
}

ravik::FileType const* fileTypeOf(QString const& mode)
{
    if (mode == QLatin1String("Display"))
        return &QVFileTypes::disp();
    if (mode == QLatin1String("Mobile"))
        return &QVFileTypes::mobi();
    if (mode == QLatin1String("Dashboard"))
        return &QVFileTypes::dash();
    return nullptr;
}

// Any mode but Display and Mobile gets the Dashboard name; Cmd_DesignSaveAs has by then turned
// away unknown modes through fileTypeOf.
QString proposedName(QString const& mode)
{
    if (mode == QLatin1String("Display"))
        return QStringLiteral("myDesign.disp");
    if (mode == QLatin1String("Mobile"))
        return QStringLiteral("myDesign.mobi");
    return QStringLiteral("myDesign.dash");
}

} // namespace

bool winDesignerDisplay::HasUnsavedChanges() const
{
    // Compares whole texts instead of keeping a flag, so a change that is taken back by hand no
    // longer counts. Without a design there is nothing to save.
    return Pane_->pageProject && DesignFile::Text(Pane_->pageProject) != cleanText_;
}

void winDesignerDisplay::markClean()
{
    cleanText_ = Pane_->pageProject ? DesignFile::Text(Pane_->pageProject) : QString();
}

// Returns true when the caller may replace the design: nothing is unsaved, the user discards, or
// the save succeeds. Any other answer gives false, and so does a save that fails or whose file
// dialog is cancelled.
bool winDesignerDisplay::MaySetDesignAside()
{
    if (!HasUnsavedChanges())
        return true;
    QString const name = pFile ? QStringLiteral(" \"") + pFile->Name() + QLatin1Char('"') : QString();
    DesktopWindow::Implicit<winMsg>()->Cmd_Custom(QStringLiteral("Unsaved changes"),
                                                  QStringLiteral("Save the changes to the design") + name + QLatin1Char('?'),
                                                  QStringLiteral("Discard"), QStringLiteral("Cancel"),
                                                  QStringLiteral("Save"));
    QString const answer = Globals_lib::dState;
    if (answer == QLatin1String("Discard"))
        return true;
    if (answer == QLatin1String("Save"))
        return Cmd_DesignSave();
    return false;
}

bool winDesignerDisplay::Cmd_DesignNew()
{
    if (!Pane_->pageProject || !MaySetDesignAside())
        return false;
    QString const current = mode();
    // Forgets the last file of this mode alone, under a key such as "Mobile_lastWorkFile"; the
    // other modes keep theirs.
    if (Globals::Prefs)
        Globals::Prefs->SetString(current + QStringLiteral("_lastWorkFile"), QString());
    if (current == QLatin1String("Dashboard"))
        setUp(current, QStringLiteral("Dashboard Designer"), 640, 480, 1.0);
    else if (current == QLatin1String("Mobile"))
        setUp(current, QStringLiteral("Mobile Designer"), 720, 1560, 0.5);
    else
        setUp(QStringLiteral("Display"), QStringLiteral("Display Designer"), 320, 240, 1.0);
    if (Globals::Prefs)
        writePreferences();
    return true;
}

// A file passed in skips the dialog, but not the question about unsaved changes.
bool winDesignerDisplay::Cmd_DesignOpen(std::shared_ptr<ravik::FolderItem> file)
{
    if (!Pane_->pageProject || !MaySetDesignAside())
        return false;
    if (!file) {
        ravik::FileType const* const type = fileTypeOf(mode());
        if (!type)
            return false;
        file = ravik::ShowOpenFileDialog(*type);
        // A cancelled dialog leaves the design and its file as they were.
        if (!file)
            return false;
    }
    return openDesign(file);
}

bool winDesignerDisplay::openDesign(std::shared_ptr<ravik::FolderItem> const& file)
{
    // Read into a local first: if the file can't be read, the design on the canvas, pFile and the
    // title stay as they are.
    std::shared_ptr<CPageProject> loaded;
    try {
        loaded = DesignFile::Read(file->NativePath());
    } catch (DesignFile::Failure const& failure) {
        ravik::MessageBox(failure.message);
        return false;
    }
    QString const current = mode();
    if (!isMode(current))
        return false;
    // A design of no known type takes the mode it opens in, so it can be
    // saved again.
    if (!isMode(loaded->designerType))
        loaded->designerType = current;
    // Has to run before the loaded design and its sizes are put in place, so that the values from
    // the file are the last ones set.
    if (current == QLatin1String("Mobile")) {
        opening_ = true;
        setUp(current, QStringLiteral("Mobile Designer"), 720, 1560, 0.5);
        opening_ = false;
    }
    Pane_->pageProject = loaded;
    Pane_->Reset();
    fldSizeWidth_->Text(QString::number(loaded->width));
    fldSizeHeight_->Text(QString::number(loaded->height));
    if (current == QLatin1String("Display")) {
        fldMacroDevices_->Text(loaded->macroDevice);
        fldMacroDrivers_->Text(loaded->macroDriver);
        fldMacroTouch_->Text(loaded->macroTouch);
        if (!loaded->macroTouch.isEmpty() && loaded->widthTouch != 0) {
            fldwidthTouch_->Text(QString::number(loaded->widthTouch));
            fldheightTouch_->Text(QString::number(loaded->heightTouch));
        }
    }
    pFile = file;
    Pane_->isEdit = true;
    Scrollbar_Enable();
    BoxPages_Show();
    // Selects the first page if there is one; a design without pages passes -1 to BoxPages_Detail
    // instead.
    if (BoxPages_->RowCount() > 0)
        BoxPages_->SelectedRowIndex(0);
    else
        BoxPages_Detail(-1);
    Title(file->Name());
    Set_PageInfo();
    // Comes last, so that a designerType filled in above is part of the clean text and doesn't
    // count as an unsaved change.
    markClean();
    return true;
}

// Needs a design and a file, as it tests neither. The window position goes into the design before
// the text is written, and the design is marked clean only after the write has succeeded.
bool winDesignerDisplay::writeDesign(std::shared_ptr<ravik::FolderItem> const& file)
{
    CPageProject& project = *Pane_->pageProject;
    project.left = Left();
    project.top = Top();
    try {
        DesignFile::Write(file->NativePath(), Pane_->pageProject);
    } catch (DesignFile::Failure const& failure) {
        ravik::MessageBox(failure.message);
        return false;
    }
    markClean();
    return true;
}

namespace {

void stamp(CPageProject& project)
{
    // Local time; MM is the month and mm the minutes.
    project.dateString = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    project.version += 1;
}

} // namespace

bool winDesignerDisplay::Cmd_DesignSave()
{
    if (!Pane_->pageProject)
        return false;
    // Handed over before the stamp, because Cmd_DesignSaveAs stamps the design itself; otherwise a
    // first save would raise the version by two.
    if (!pFile)
        return Cmd_DesignSaveAs();
    stamp(*Pane_->pageProject);
    return writeDesign(pFile);
}

bool winDesignerDisplay::Cmd_DesignSaveAs()
{
    if (!Pane_->pageProject)
        return false;
    ravik::FileType const* const type = fileTypeOf(mode());
    if (!type)
        return false;
    stamp(*Pane_->pageProject);
    std::shared_ptr<ravik::FolderItem> const file = ravik::ShowSaveFileDialog(*type, proposedName(mode()));
    if (!file)
        return false;
    // A failed write returns before pFile and the title change, so the window stays with its
    // earlier file.
    if (!writeDesign(file))
        return false;
    // The window now works on the file saved to, so a later Save never
    // writes over the one it had before.
    pFile = file;
    Title(file->Name());
    Set_PageInfo();
    return true;
}
