#include "designer/pagedesign/winDesignUpload.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/DeviceErrors.h"
#include "designer/catalogue/BackgroundYield.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/ScriptText.h"
#include "designer/dialogs/WindowSettings.h"
#include "designer/pagedesign/PreferencesFile.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"

using namespace ravik;

namespace {

QString const ReviewTitle = QStringLiteral("Choose Message Upload");

// The entry's text; the empty text when the message has none (reading it
// would add the entry to a message that may still go to the device).
QString entryText(RI20::Message& msg, char const* key)
{
    rvk::Variant const at(key);
    if (!msg.Contains(at))
        return {};
    std::shared_ptr<RI20::Value> const value = msg.Subscript(at);
    return value ? QString::fromStdString(value->toText()) : QString();
}

} // namespace

winDesignUpload::winDesignUpload()
{
    WindowSettings{ReviewTitle, Types::Document, 350, 400, 350, 200, true, true, Locations::Default}.applyTo(*this);
    BackgroundColor(Color::RGB(255, 255, 255));
    HasBackgroundColor(false);

    boxData_ = NewControl<DesktopListBox>(QStringLiteral("BoxData"), 0, 0, 350, 348);
    lockAllEdges(*boxData_);
    boxData_->HasBorder(true);
    boxData_->ColumnCount(1);
    boxData_->HasHeader(false);
    boxData_->DefaultRowHeight(24);
    boxData_->SelectionType(DesktopListBox::SelectionTypes::Single);
    boxData_->FontSize(10);
    boxData_->CellAction.AddHandler([this](DesktopListBox&, int row, int column) { BoxData_CellAction(row, column); });

    separator1_ = NewControl<DesktopSeparator>(QStringLiteral("Separator1"), 0, 33, 350, 20);
    separator1_->LockRight(true);
    separator1_->Visible(false);

    btnUpload_ = NewControl<DesktopButton>(QStringLiteral("btnUpload"), 250, 360, 80, 20);
    btnUpload_->Caption(QStringLiteral("Upload"));
    btnUpload_->Default(true);
    btnUpload_->LockLeft(false);
    btnUpload_->LockTop(false);
    btnUpload_->LockRight(true);
    btnUpload_->LockBottom(true);
    btnUpload_->Pressed.AddHandler([this](DesktopButton&) { btnUpload_Pressed(); });

    btnCancel_ = NewControl<DesktopButton>(QStringLiteral("btnCancel"), 20, 360, 80, 20);
    btnCancel_->Caption(QStringLiteral("Cancel"));
    btnCancel_->LockTop(false);
    btnCancel_->LockBottom(true);
    btnCancel_->Pressed.AddHandler([this](DesktopButton&) { btnCancel_Pressed(); });

    fldMessageCount_ = NewControl<DesktopLabel>(QStringLiteral("fldMessageCount"), 112, 360, 126, 20);
    fldMessageCount_->Text(QStringLiteral("Untitled"));
    fldMessageCount_->TextAlignment(DesktopLabel::TextAlignments::Center);
    fldMessageCount_->FontSize(10);
    fldMessageCount_->TextColor(Color::RGB(0, 0, 0));

    AddMenuHandler(QStringLiteral("FileClose"), [this] {
        Close();
        return false;
    });
}

bool winDesignUpload::Review(std::shared_ptr<InstallQueue> const& queue)
{
    auto dialog = DesktopWindow::Implicit<winDesignUpload>();
    dialog->InitDisplay(queue);
    dialog->ShowModal();
    return !Globals_lib::dState.isEmpty();
}

void winDesignUpload::InitDisplay(std::shared_ptr<InstallQueue> queue)
{
    if (!queue)
        throw NilObjectException(QStringLiteral("The install queue is missing"));
    Globals_lib::dState.clear();
    dictMessages = std::move(queue);
    BoxData_Init();
    BoxData_Show();
    fldMessageCount_->Text(QStringLiteral("Message Count: ") + QString::number(dictMessages->Count()));
}

void winDesignUpload::InitPixel(std::shared_ptr<InstallQueue> queue)
{
    InitDisplay(std::move(queue));
}

QString winDesignUpload::CheckKey(int row, int column)
{
    return ReviewTitle + QStringLiteral("_BoxData_") + QString::number(row) + QString::number(column);
}

void winDesignUpload::BoxData_Init()
{
    boxData_->ColumnCount(5);
    boxData_->ColumnWidths(QStringLiteral("*,60,80,50,50"));
    QStringList const headers{QStringLiteral("Command"), QStringLiteral("Driver"), QStringLiteral("Name"),
                              QStringLiteral("Device"), QStringLiteral("Home")};
    for (int column = 0; column < headers.size(); ++column)
        boxData_->HeaderAt(column, headers[column]);
    boxData_->ColumnTypeAt(DeviceColumn, DesktopListBox::CellTypes::CheckBox);
    boxData_->ColumnTypeAt(HomeColumn, DesktopListBox::CellTypes::CheckBox);
    boxData_->HasHeader(true);
    boxData_->DefaultRowHeight(18);
}

void winDesignUpload::BoxData_Show()
{
    auto centreBoxes = [this](int row) {
        boxData_->CellAlignmentAt(row, DeviceColumn, DesktopListBox::Alignments::Center);
        boxData_->CellAlignmentAt(row, HomeColumn, DesktopListBox::Alignments::Center);
    };
    boxData_->RemoveAllRows();
    boxData_->AddRow({QStringLiteral("Enable All")});
    centreBoxes(0);
    for (qsizetype i = 0; i < dictMessages->Count(); ++i) {
        RI20::Message& msg = *dictMessages->At(i).message;
        boxData_->AddRow({entryText(msg, "cmd"), entryText(msg, "driver"), entryText(msg, "name")});
        int const row = boxData_->LastRowIndex();
        centreBoxes(row);
        for (int column : {DeviceColumn, HomeColumn}) {
            if (Globals::Prefs->GetBoolean(CheckKey(row, column), false))
                boxData_->CellCheckBoxValueAt(row, column, true);
        }
        BackgroundYield();
    }
    for (int column : {DeviceColumn, HomeColumn}) {
        if (Globals::Prefs->GetBoolean(CheckKey(0, column), false))
            boxData_->CellCheckBoxValueAt(0, column, true);
    }
}

void winDesignUpload::Check_All(int column, bool state)
{
    for (int row = 1; row < boxData_->RowCount(); ++row) {
        boxData_->CellCheckBoxValueAt(row, column, state);
        BackgroundYield();
    }
}

void winDesignUpload::BoxData_CellAction(int row, int column)
{
    if (row == 0 && (column == DeviceColumn || column == HomeColumn))
        Check_All(column, boxData_->CellCheckBoxValueAt(0, column));
}

std::optional<std::vector<winDesignUpload::HomeItem>> winDesignUpload::homeItems()
{
    std::vector<HomeItem> items;
    QStringList refusals;
    for (int row = boxData_->LastRowIndex(); row >= 1; --row) {
        if (!boxData_->CellCheckBoxValueAt(row, HomeColumn))
            continue;
        if (row - 1 >= dictMessages->Count()) {
            refusals << QStringLiteral("Row %1 has no message in the install queue any more.").arg(row);
            continue;
        }
        std::shared_ptr<RI20::Message> const msg = dictMessages->At(row - 1).message;
        QString const shownName = boxData_->CellTextAt(row, 2);
        QString const project = entryText(*msg, ":receiver.project");
        QString const device = entryText(*msg, ":receiver.device");
        QString const driver = entryText(*msg, "driver");
        QString const name = entryText(*msg, "name");
        if (!same(name, shownName)) {
            refusals << QStringLiteral("Row %1 shows \"%2\", but its message in the install queue is \"%3\".")
                            .arg(row)
                            .arg(shownName, name);
            continue;
        }
        bool const hasMacro = msg->Contains(rvk::Variant("macro"));
        bool const hasEvent = !hasMacro && msg->Contains(rvk::Variant("event"));
        bool const withDriver = hasMacro || hasEvent;
        // The parts become steps of a home path: a device's key may carry
        // "-" and start with a digit, a driver or message name may not.
        if (!ScriptText::IsDeviceKey(project) || !ScriptText::IsDeviceKey(device)
            || (withDriver && !ScriptText::IsIdentifier(driver)) || !ScriptText::IsIdentifier(name)) {
            refusals << QStringLiteral("Row %1 (\"%2\") cannot be stored at home: project \"%3\", device \"%4\"%5 "
                                       "and name must be plain names.")
                            .arg(row)
                            .arg(name, project, device,
                                 withDriver ? QStringLiteral(", driver \"%1\"").arg(driver) : QString());
            continue;
        }
        HomeItem item{row, {}, nullptr};
        if (hasMacro || hasEvent) {
            item.path = QStringLiteral(":home.%1.%2.%3.%4.%5")
                            .arg(hasMacro ? QStringLiteral("mcr") : QStringLiteral("msg"), project, device, driver, name);
            // The generated macro or event is script; the string assignment
            // makes it the code it stands for.
            item.value = std::make_shared<RI20::Value>(
                rvk::Variant(entryText(*msg, hasMacro ? "macro" : "event").toStdString()));
        } else {
            item.path = QStringLiteral(":home.msg.%1.%2.%3").arg(project, device, name);
            item.value = msg;
        }
        items.push_back(std::move(item));
    }
    if (!refusals.isEmpty()) {
        MessageBox(QStringLiteral("Nothing was uploaded or stored.") + Globals_lib::cr + Globals_lib::cr
                   + refusals.join(Globals_lib::cr) + Globals_lib::cr + Globals_lib::cr
                   + QStringLiteral("Clear the Home box of these rows or reopen the install."));
        return std::nullopt;
    }
    return items;
}

// Items last row first, so that of two rows with the same path the upper
// one stays. The home data is written once for all of them.
void winDesignUpload::storeAtHome(std::vector<HomeItem> const& items)
{
    if (items.empty())
        return;
    if (!Globals::qvGlobals)
        throw NilObjectException(QStringLiteral("The engine is not running"));
    for (HomeItem const& item : items)
        Globals::qvGlobals->Subscript(rvk::Variant(item.path.toStdString()), item.value);
    std::shared_ptr<RI20::Value> const save = Globals::qvGlobals->Subscript(rvk::Variant(":drv.sys.saveHome"));
    if (!save || !save->IsExecutable())
        throw NilObjectException(QStringLiteral("The engine cannot save its home data"));
    std::shared_ptr<RI20::Value> const result = save->Execute(true, {});
    if (result && result->Type() == qv2core::V_ERROR)
        MessageBox(DeviceErrors::Failed(QStringLiteral("Saving the home data"), Globals::deviceDefault(),
                                        result->value()));
}

void winDesignUpload::Cmd_Done()
{
    std::optional<std::vector<HomeItem>> const items = homeItems();
    if (!items)
        return;
    for (int row = 0; row < boxData_->RowCount(); ++row) {
        for (int column : {DeviceColumn, HomeColumn})
            Globals::Prefs->SetBoolean(CheckKey(row, column), boxData_->CellCheckBoxValueAt(row, column));
    }
    storeAtHome(*items);
    for (int row = boxData_->LastRowIndex(); row >= 1; --row) {
        if (!boxData_->CellCheckBoxValueAt(row, DeviceColumn) && row - 1 < dictMessages->Count())
            dictMessages->RemoveAt(row - 1);
        BackgroundYield();
    }
    writePreferences();
    Close();
    Globals_lib::dState = QStringLiteral("Done");
}

void winDesignUpload::btnUpload_Pressed()
{
    Cmd_Done();
}

void winDesignUpload::btnCancel_Pressed()
{
    Close();
}
