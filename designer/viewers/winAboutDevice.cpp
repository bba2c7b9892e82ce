/*
 * Builds the device information window and the row helpers that both reports, InitDevice and
 * InitHome, are written with. The helpers append a row and then set cells of the last added row,
 * so the order of calls is the order on screen. Detail rows are not made in advance: an expandable
 * row carries a Dictionary as its tag, and BoxAbout_RowExpanded turns that into rows when the user
 * opens it.
 */
#include "designer/viewers/winAboutDevice.h"

#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"

#include <algorithm>

using ravik::DesktopListBox;

winAboutDevice::winAboutDevice()
{
    Layout();
    CreateControls();
    AddMenuHandlers();
    Opening.AddHandler([this] { Event_Opening(); });
    Closing.AddHandler([this] { Event_Closing(); });
}

void winAboutDevice::Layout()
{
    Title(DefaultTitle);
    Type(Types::Document);
    Width(330);
    Height(628);
    MinimumWidth(330);
    MinimumHeight(550);
    MaximumWidth(330);
    MaximumHeight(32000);
    Resizeable(true);
    HasCloseButton(true);
    HasMinimizeButton(true);
    HasMaximizeButton(true);
    HasFullScreenButton(false);
    DefaultLocation(Locations::MainScreen);
}

void winAboutDevice::CreateControls()
{
    _CreateControls0();
}

void winAboutDevice::_CreateControls0()
{
    boxAbout_ = NewControl<DesktopListBox>(QStringLiteral("BoxAbout"), 0, 0, 330, 628);
    boxAbout_->LockLeft(true);
    boxAbout_->LockTop(true);
    boxAbout_->LockRight(true);
    boxAbout_->LockBottom(true);
    // One column until a report sets two; addValue writes to column 1, so a report sets the count
    // before its first row.
    boxAbout_->ColumnCount(1);
    boxAbout_->ColumnWidths(QString());
    boxAbout_->HasHeader(false);
    boxAbout_->FontName(QStringLiteral("System"));
    boxAbout_->FontSize(10);
    boxAbout_->SelectionType(DesktopListBox::SelectionTypes::Single);
    boxAbout_->RowExpanded.AddHandler([this](DesktopListBox& list, int row) { BoxAbout_RowExpanded(list, row); });
}

void winAboutDevice::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
}

std::shared_ptr<DesktopListBox> winAboutDevice::BoxAbout() const
{
    return Control<DesktopListBox>(QStringLiteral("BoxAbout"));
}

// Throws instead of handing out null, so the row helpers can use the list without a check of their
// own.
DesktopListBox& winAboutDevice::list() const
{
    std::shared_ptr<DesktopListBox> const box = BoxAbout();
    if (!box)
        throw ravik::NilObjectException(QStringLiteral("the window has no list BoxAbout"));
    return *box;
}

bool winAboutDevice::_FileClose_Action()
{
    Close();
    return false;
}

void winAboutDevice::BoxAbout_RowExpanded(DesktopListBox& box, int row)
{
    if (row < 0 || row >= box.RowCount())
        return;
    ravik::Variant const tag = box.RowTagAt(row);
    // A row without a Dictionary as its tag, such as "Pins used" when no pin map was found, opens
    // without adding rows.
    if (!tag.IsA<ravik::Dictionary>())
        return;
    std::shared_ptr<ravik::Dictionary> const entries = tag.ObjectValue<ravik::Dictionary>();
    if (!entries)
        return;
    // With the limit at 1000, a list of 1000 entries is shown whole; one of 1500 gives 999 entries
    // and a last row that says 501 more are not shown.
    qsizetype const count = entries->KeyCount();
    // A long list keeps its last place for the count of what is left out.
    qsizetype const shown = count > MaxExpandedRows ? MaxExpandedRows - 1 : count;
    for (qsizetype i = 0; i < shown; ++i) {
        ravik::Variant const key = entries->Key(i);
        box.AddRow({key.StringValue()});
        box.CellTextAt(box.LastAddedRowIndex(), 1, entries->Value(key).StringValue());
    }
    if (shown < count)
        box.AddRow({QStringLiteral("..."), QStringLiteral("%1 more not shown").arg(count - shown)});
    // fitColumns works on the window's own list, so it is skipped when the handler was called with
    // another one.
    if (&box == boxAbout_.get())
        fitColumns();
}

QString winAboutDevice::MemoryFormat(std::int64_t bytes)
{
    if (bytes > 1000000)
        return QString::number(double(bytes) / 1024000.0, 'f', 2) + QStringLiteral(" MB");
    if (bytes > 1000)
        return QString::number(double(bytes) / 1024.0, 'f', 2) + QStringLiteral(" KB");
    return QString::number(bytes) + QStringLiteral(" Bytes");
}

void winAboutDevice::fitColumns()
{
    DesktopListBox& box = list();
    // In a list 330 wide the limit is 220: labels 150 wide get 150, labels 260 wide get 220. The
    // width is taken from the rows present, so this runs after they are added.
    box.ColumnWidths(QString::number(std::min(box.ColumnTextWidth(0), box.Width() * 2 / 3)));
}

void winAboutDevice::addHeader(QString const& name)
{
    DesktopListBox& box = list();
    box.AddRow({name});
    box.CellBoldAt(box.LastAddedRowIndex(), 0, true);
}

void winAboutDevice::addValue(QString const& label, QString const& value)
{
    DesktopListBox& box = list();
    box.AddRow({label});
    box.CellTextAt(box.LastAddedRowIndex(), 1, value);
}

void winAboutDevice::addSeparator()
{
    DesktopListBox& box = list();
    box.AddRow({SeparatorLabel});
    int const row = box.LastAddedRowIndex();
    box.CellTextAt(row, 1, SeparatorValue);
    box.CellAlignmentAt(row, 0, DesktopListBox::Alignments::Center);
    box.CellAlignmentAt(row, 1, DesktopListBox::Alignments::Center);
}

void winAboutDevice::addMissing(QString const& label)
{
    addValue(label, MissingText);
}
