#include "designer/dialogs/winSaveCode.h"

#include "designer/core/Globals_lib.h"
#include "designer/dialogs/WindowSettings.h"
#include "designer/dialogs/winAsk.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"

using namespace ravik;

namespace {

void keepAtLowerRight(DesktopUIControl& control)
{
    control.LockLeft(false);
    control.LockTop(false);
    control.LockRight(true);
    control.LockBottom(true);
}

} // namespace

winSaveCode::winSaveCode()
{
    WindowSettings{QStringLiteral("Save code to..."), Types::Document, 305, 300, 305, 300, true, true,
                   Locations::MainScreen}
        .applyTo(*this);
    MaximumWidth(400);
    auto label = [this](QString const& name, QString const& text, int top) {
        auto l = NewControl<DesktopLabel>(name, 20, top, 57, 20);
        l->Text(text);
        l->TextColor(Color::RGB(0, 0, 0));
        l->Selectable(false);
    };
    label(QStringLiteral("Label2"), QStringLiteral("Save As:"), 10);
    fldName_ = NewControl<DesktopTextField>(QStringLiteral("fldName"), 82, 10, 203, 22);
    fldName_->LockRight(true);
    label(QStringLiteral("Label3"), QStringLiteral("Folder:"), 44);
    popLocation_ = NewControl<DesktopPopupMenu>(QStringLiteral("popLocation"), 82, 44, 203, 20);
    popLocation_->LockRight(true);
    popLocation_->SelectionChanged.AddHandler([this](DesktopPopupMenu&) { popLocation_SelectionChanged(); });
    boxData_ = NewControl<QVBrowser>(QStringLiteral("BoxData"), 0, 76, 305, 172);
    boxData_->LockRight(true);
    boxData_->LockBottom(true);
    boxData_->ColumnCount(1);
    boxData_->HasHeader(false);
    boxData_->SelectionType(DesktopListBox::SelectionTypes::Single);
    boxData_->DirectoryChanged.AddHandler([this](QString const& path) { BoxData_DirectoryChanged(path); });
    btnNewFolder_ = NewControl<DesktopButton>(QStringLiteral("btnNewFolder"), 20, 260, 80, 20);
    btnNewFolder_->Caption(QStringLiteral("New Folder"));
    btnNewFolder_->LockTop(false);
    btnNewFolder_->LockBottom(true);
    btnNewFolder_->Pressed.AddHandler([this](DesktopButton&) { btnNewFolder_Pressed(); });
    btnCancel_ = NewControl<DesktopButton>(QStringLiteral("btnCancel"), 113, 260, 80, 20);
    btnCancel_->Caption(QStringLiteral("Cancel"));
    btnCancel_->Cancel(true);
    keepAtLowerRight(*btnCancel_);
    btnCancel_->Pressed.AddHandler([this](DesktopButton&) { btnCancel_Pressed(); });
    btnSave_ = NewControl<DesktopButton>(QStringLiteral("btnSave"), 205, 260, 80, 20);
    btnSave_->Caption(QStringLiteral("OK"));
    btnSave_->Default(true);
    keepAtLowerRight(*btnSave_);
    btnSave_->Pressed.AddHandler([this](DesktopButton&) { btnSave_Pressed(); });
    AddMenuHandler(QStringLiteral("FileClose"), [this] {
        Close();
        return false;
    });
    Opening.AddHandler([this] { Event_Opening(); });
    Closing.AddHandler([this] {
        if (!saved_)
            Globals_lib::dState.clear();
    });
}

void winSaveCode::Init(QString const& path, QString const& name)
{
    if (!tree)
        throw NilObjectException(QStringLiteral("winSaveCode.tree"));
    Globals_lib::dState.clear();
    fldName_->Text(name);
    selectFirstLocation(path);
    BoxData_Show(path);
}

void winSaveCode::selectFirstLocation(QString const& path)
{
    isSetControl = true;
    PopLocation_Show(path);
    popLocation_->SelectedRowIndex(0);
    isSetControl = false;
}

// One row per level of the path, deepest first, down to the root of the
// kind (the first two parts), captioned "home".
void winSaveCode::PopLocation_Show(QString const& path)
{
    popLocation_->RemoveAllRows();
    QStringList parts = path.split(QLatin1Char('.'));
    while (parts.size() >= 3) {
        popLocation_->AddRow(parts.last());
        popLocation_->RowTagAt(popLocation_->RowCount() - 1, parts.join(QLatin1Char('.')));
        parts.removeLast();
    }
    popLocation_->AddRow(QStringLiteral("home"));
    popLocation_->RowTagAt(popLocation_->RowCount() - 1, parts.join(QLatin1Char('.')));
}

void winSaveCode::BoxData_Show(QString const& path)
{
    boxData_->Init(path);
}

void winSaveCode::Event_Opening()
{
    BoxData_Init();
}

void winSaveCode::BoxData_Init()
{
    boxData_->DefaultRowHeight(-1);
}

void winSaveCode::popLocation_SelectionChanged()
{
    if (isSetControl || popLocation_->SelectedRowIndex() < 0)
        return;
    QString const path = popLocation_->RowTagAt(popLocation_->SelectedRowIndex()).StringValue();
    if (path.left(5).compare(QStringLiteral(":home"), Qt::CaseInsensitive) == 0)
        selectFirstLocation(path);
    BoxData_Show(path);
}

// The browser shows the folder it moved into already.
void winSaveCode::BoxData_DirectoryChanged(QString const& path)
{
    selectFirstLocation(path);
}

QString winSaveCode::nameRefusal(QString const& location, QString const& name) const
{
    for (QString const& part : name.split(QLatin1Char('.'))) {
        if (part.isEmpty())
            return QStringLiteral("The name \"%1\" has an empty part; use dots only between names.").arg(name);
    }
    for (QChar const c : name) {
        if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char(':') || c.category() == QChar::Other_Control)
            return QStringLiteral("The name \"%1\" may not hold \"[\", \"]\", \":\" or control characters.").arg(name);
    }
    // The folder the last part goes into, and whether that part is a folder
    // there already.
    QStringList parts = name.split(QLatin1Char('.'));
    QString const last = parts.takeLast();
    QString const folder = parts.isEmpty() ? location : location + QLatin1Char('.') + parts.join(QLatin1Char('.'));
    for (SaveCodeTree::Entry const& entry : tree->entries(folder)) {
        if (entry.isFolder && ravik::same(entry.key, last))
            return QStringLiteral("\"%1\" is a folder; saving under its name would replace everything in it.").arg(name);
    }
    return {};
}

void winSaveCode::btnSave_Pressed()
{
    if (popLocation_->SelectedRowIndex() < 0 || fldName_->Text().isEmpty())
        return;
    int const row = boxData_->SelectedRowIndex();
    QString const location = row >= 0 ? boxData_->RowTagAt(row).StringValue()
                                      : popLocation_->RowTagAt(popLocation_->SelectedRowIndex()).StringValue();
    QString const refusal = nameRefusal(location, fldName_->Text());
    if (!refusal.isEmpty()) {
        MessageBox(refusal);
        return;
    }
    Globals_lib::dState = location + QLatin1Char('.') + fldName_->Text();
    saved_ = true;
    Close();
}

void winSaveCode::btnCancel_Pressed()
{
    Close();
}

void winSaveCode::btnNewFolder_Pressed()
{
    int const selected = popLocation_->SelectedRowIndex();
    if (selected < 0)
        return;
    DesktopWindow::Implicit<winAsk>()->Cmd_Ask(QStringLiteral("New Folder"),
                                               QStringLiteral("Create a new folder inside ") + popLocation_->RowTextAt(selected),
                                               QStringLiteral("untitled folder"));
    QString cleaned = Globals_lib::dState;
    Globals_lib::dState.clear();
    cleaned.remove(QLatin1Char(' '));
    cleaned.remove(QLatin1Char('.'));
    cleaned = cleaned.left(10);
    // Characters that would change what the path names are dropped too.
    cleaned.remove(QLatin1Char('['));
    cleaned.remove(QLatin1Char(']'));
    cleaned.remove(QLatin1Char(':'));
    if (cleaned.isEmpty())
        return;
    QString const location = popLocation_->RowTagAt(selected).StringValue();
    QString const path = location + QLatin1Char('.') + cleaned;
    bool exists = false;
    for (SaveCodeTree::Entry const& entry : tree->entries(location))
        exists = exists || ravik::same(entry.key, cleaned);
    // An entry of that name is left as it is; the list then shows it.
    if (!exists) {
        tree->makeFolder(path);
        tree->saveHome();
    }
    BoxData_Show(path);
}
