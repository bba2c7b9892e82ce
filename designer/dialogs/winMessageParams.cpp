#include "designer/dialogs/winMessageParams.h"

#include "designer/core/Globals_lib.h"
#include "designer/dialogs/WindowSettings.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/Keyboard.h"

using namespace ravik;

winMessageParams::winMessageParams()
{
    WindowSettings{QStringLiteral("Params"), Types::Document, 242, 267, 300, 150, false, false, Locations::MainScreen}
        .applyTo(*this);
    MenuBarVisible(false);
    boxParam_ = NewControl<DesktopListBox>(QStringLiteral("BoxParam"), 0, 0, 242, 223);
    boxParam_->LockRight(true);
    boxParam_->LockBottom(true);
    boxParam_->CellKeyDown.AddHandler([this](DesktopListBox& box, int row, int column, QString key) {
        return BoxParam_CellKeyDown(box, row, column, key);
    });
    btnOK_ = NewControl<DesktopButton>(QStringLiteral("btnOK"), 142, 235, 80, 20);
    btnOK_->Caption(QStringLiteral("OK"));
    btnOK_->Default(true);
    btnOK_->Pressed.AddHandler([this](DesktopButton&) { btnOK_Pressed(); });
    btnCancel_ = NewControl<DesktopButton>(QStringLiteral("btnCancel"), 20, 235, 80, 20);
    btnCancel_->Caption(QStringLiteral("Cancel"));
    btnCancel_->Cancel(true);
    btnCancel_->Pressed.AddHandler([this](DesktopButton&) { btnCancel_Pressed(); });
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
}

void winMessageParams::Init(QString const& list)
{
    Globals_lib::dState = QStringLiteral("Cancel");
    boxParam_->ColumnCount(2);
    boxParam_->ColumnTypeAt(1, DesktopListBox::CellTypes::TextField);
    boxParam_->RemoveAllRows();
    for (QString const& name : list.split(QLatin1Char(',')))
        boxParam_->AddRow({name, QString()});
    boxParam_->EditCellAt(0, 1);
}

bool winMessageParams::BoxParam_CellKeyDown(DesktopListBox& box, int row, int column, QString const& key)
{
    bool const shift = Keyboard::ShiftKey();
    int toRow = row;
    int toColumn = column;
    if (key == QStringLiteral("\r"))
        toRow += shift ? -1 : 1;
    else if (key == QStringLiteral("\t"))
        toColumn += shift ? -1 : 1;
    else
        return false;
    if (toRow < 0 || toRow >= box.RowCount() || toColumn < 0 || toColumn >= box.ColumnCount())
        return false;
    box.EditCellAt(toRow, toColumn);
    return true;
}

void winMessageParams::btnOK_Pressed()
{
    Globals_lib::dState.clear();
    auto values = std::make_shared<Dictionary>();
    values_.clear();
    for (int row = 0; row < boxParam_->RowCount(); ++row) {
        values->Value(boxParam_->CellTextAt(row, 0), boxParam_->CellTextAt(row, 1));
        values_.append(boxParam_->CellTextAt(row, 1));
    }
    Globals_lib::dictHelp = values;
    Close();
}

void winMessageParams::btnCancel_Pressed()
{
    Globals_lib::dState = QStringLiteral("Cancel");
    Close();
}

bool winMessageParams::_FileClose_Action()
{
    Close();
    return false;
}
