// The value tree editor's form and tree model: the controls it builds, and
// how rows are made from the tree, one level at a time.
#include "designer/valuetools/RI20ValueEdit.h"

#include "designer/catalogue/BackgroundYield.h"
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/codeeditor/RecoveredDocument.h"
#include "designer/ui/IconSet.h"
#include "designer/valuetools/ValuePaths.h"
#include "engine/host/RI20Classes.h"
#include "engine/host/pmain.h"
#include "engine/system/SecretRedaction.h"
#include "ravik/core/TextCompare.h"
#include "ravik/core/Timer.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

#include <QStringList>

namespace {

using CellTypes = ravik::DesktopListBox::CellTypes;

void lockAllEdges(ravik::DesktopUIControl& control)
{
    control.LockLeft(true);
    control.LockTop(true);
    control.LockRight(true);
    control.LockBottom(true);
}

// The icon of a row by the type of its element.
std::shared_ptr<ravik::Picture> typeIcon(qv2core::vtype type)
{
    switch (type) {
    case qv2core::V_MAP:
        return mapIcon();
    case qv2core::V_ARRAY:
    case qv2core::V_LIST:
        return listIcon();
    case qv2core::V_FUNCTION:
    case qv2core::V_BINEXEC:
        return execIcon();
    case qv2core::V_BOOLEAN:
        return check_x64();
    default:
        return type <= qv2core::V_DOUBLEPTR ? numberIcon() : textIcon();
    }
}

} // namespace

RI20ValueEdit::RI20ValueEdit()
    : ravik::DesktopContainer(DesignWidth, DesignHeight)
{
    lockAllEdges(*this);
    createControls();
}

RI20ValueEdit::~RI20ValueEdit()
{
    // The timer may be due from the event loop after the editor is gone.
    if (refreshTimer_)
        refreshTimer_->RunMode(ravik::Timer::RunModes::Off);
}

void RI20ValueEdit::createControls()
{
    lbEntries_ = NewControl<ravik::DesktopListBox>(QStringLiteral("LBEntries"), 0, 0, DesignWidth, DesignHeight);
    lockAllEdges(*lbEntries_);
    lbEntries_->ColumnCount(2);
    lbEntries_->ColumnWidths(QStringLiteral("100"));
    lbEntries_->HasHeader(false);
    lbEntries_->SelectionType(ravik::DesktopListBox::SelectionTypes::Single);

    // Runs once at once, with nothing measured yet.
    refreshTimer_ = std::make_unique<ravik::Timer>();
    refreshTimer_->Period(0);
    refreshTimer_->RunMode(ravik::Timer::RunModes::Single);

    codeEdit_ = NewControl<Ctrl_CodeFinal>(QStringLiteral("codeEdit"), 69, 0, 973, DesignHeight);
    lockAllEdges(*codeEdit_);
    codeEdit_->Visible(false);
    codeEdit_->Enabled(false);
    codeEdit_->CommentColor = ravik::Color(0xD3D3D3);
    codeEdit_->CompleteBoxColor = ravik::Color(0x606060);
    codeEdit_->ErrorColor = ravik::Color(0xFF0000);
    codeEdit_->KeywordColor = ravik::Color(0xFF00FF);
    codeEdit_->NumberColor = ravik::Color(0x0000FF);
    codeEdit_->SelectionColor = ravik::Color(0xB4D5FE);
    codeEdit_->StringColor = ravik::Color(0xF38701);
    codeEdit_->VarColor = ravik::Color(0x00FF00);
    codeEdit_->HistoryDepth = 200;
    codeEdit_->TabulatorLength = 4;
    codeEdit_->FormatHelper = true;
    codeEdit_->MultiFile = false;
    recovered_ = std::make_unique<RecoveredDocument>(*codeEdit_);

    ravik::DesktopListBox& list = *lbEntries_;
    list.RowExpanded.AddHandler([this](ravik::DesktopListBox&, int row) { LBEntries_RowExpanded(row); });
    list.PaintCellBackground.AddHandler(
        [this](ravik::DesktopListBox&, ravik::Graphics& g, int row, int column) { return LBEntries_PaintCellBackground(g, row, column); });
    list.PaintCellText.AddHandler([this](ravik::DesktopListBox&, ravik::Graphics& g, int row, int column, int x, int y) {
        return LBEntries_PaintCellText(g, row, column, x, y);
    });
    list.CellPressed.AddHandler(
        [this](ravik::DesktopListBox&, int row, int column, int x, int y) { return LBEntries_CellPressed(row, column, x, y); });
    list.MouseWheel.AddHandler(
        [this](ravik::DesktopListBox&, int x, int y, int dx, int dy) { return LBEntries_MouseWheel(x, y, dx, dy); });
    list.CellTextChanged.AddHandler([this](ravik::DesktopListBox&, int row, int column) { LBEntries_CellTextChanged(row, column); });
    list.CellFocusLost.AddHandler([this](ravik::DesktopListBox&, int row, int column) { LBEntries_CellFocusLost(row, column); });
    list.CellFocusReceived.AddHandler(
        [this](ravik::DesktopListBox&, int row, int column) { LBEntries_CellFocusReceived(row, column); });
    list.ConstructContextualMenu.AddHandler([this](ravik::DesktopListBox&, ravik::DesktopMenuItem& base, int x, int y) {
        return LBEntries_ConstructContextualMenu(base, x, y);
    });
    list.ContextualMenuItemSelected.AddHandler(
        [this](ravik::DesktopListBox&, ravik::DesktopMenuItem& item) { return LBEntries_ContextualMenuItemSelected(item); });
    list.DoublePressed.AddHandler([this](ravik::DesktopListBox&, int) { LBEntries_DoublePressed(); });
    list.SelectionChanged.AddHandler([this](ravik::DesktopListBox&) { LBEntries_SelectionChanged(); });
    refreshTimer_->Action.AddHandler([this](ravik::Timer&) { RefreshTimer_Action(); });
}

void RI20ValueEdit::Init(QString const& path, std::shared_ptr<RI20::Value> const& value)
{
    root = value ? value : RI20::GlobalData();
    rootPath = path.startsWith(QLatin1Char(':')) ? path : QLatin1Char(':') + path;
    expand(-1);
    offerRecovered();
}

bool RI20ValueEdit::isGlobal() const
{
    return fromGlobal;
}

void RI20ValueEdit::Reset()
{
    closeCodeEditor();
    lbEntries_->RemoveAllRows();
    root = nullptr;
    rootPath.clear();
}

std::shared_ptr<RI20::Value> RI20ValueEdit::rootElement() const
{
    return ValuePaths::lookUp(root, rootPath);
}

QString RI20ValueEdit::rowPath(int row) const
{
    return lbEntries_->RowTagAt(row).StringValue();
}

int RI20ValueEdit::parentRowOf(int row, bool yielding) const
{
    int const depth = lbEntries_->RowDepthAt(row);
    for (int above = row - 1; above >= 0; --above) {
        if (lbEntries_->RowDepthAt(above) < depth)
            return above;
        if (yielding)
            BackgroundYield();
    }
    return -1;
}

bool RI20ValueEdit::rowAddressable(int row) const
{
    for (int at = row; at >= 0; at = parentRowOf(at)) {
        if (!ValuePaths::keyFitsPath(lbEntries_->CellTextAt(at, 0)))
            return false;
    }
    return true;
}

std::shared_ptr<RI20::Value> RI20ValueEdit::rowValue(int row) const
{
    if (!root)
        return nullptr;
    if (rowAddressable(row))
        return ValuePaths::lookUp(root, rowPath(row));
    // The path leads elsewhere: walk down by the rows' own keys.
    QStringList keys;
    for (int at = row; at >= 0; at = parentRowOf(at))
        keys.prepend(lbEntries_->CellTextAt(at, 0));
    std::shared_ptr<RI20::Value> element = rootElement();
    for (QString const& key : keys) {
        if (!element)
            return nullptr;
        qv2core::vtype const type = element->Type();
        if (type == qv2core::V_ARRAY || type == qv2core::V_LIST) {
            bool isIndex = false;
            qint64 const index = key.toLongLong(&isIndex);
            element = isIndex ? ValuePaths::elementOf(element, index) : nullptr;
        } else {
            element = ValuePaths::childOf(element, key);
        }
    }
    return element;
}

bool RI20ValueEdit::rowIsSecret(int row) const
{
    return qv2core::isSecretKey(lbEntries_->CellTextAt(row, 0).toStdString());
}

QString RI20ValueEdit::secretShown()
{
    return QString::fromUtf8(qv2core::HiddenSecret.data(), qsizetype(qv2core::HiddenSecret.size()));
}

void RI20ValueEdit::expand(int row)
{
    listChildren(row);
    fitNameColumn();
}

void RI20ValueEdit::listChildren(int row)
{
    ravik::DesktopListBox& list = *lbEntries_;
    if (row > list.LastRowIndex())
        return;
    QString path;
    std::shared_ptr<RI20::Value> element;
    int depth = 0;
    bool addressable = true;
    if (row < 0) {
        list.RemoveAllRows();
        path = rootPath;
        element = rootElement();
    } else {
        path = rowPath(row);
        element = rowValue(row);
        depth = list.RowDepthAt(row) + 1;
        addressable = rowAddressable(row);
    }
    if (!element || !element->IsContainer())
        return;
    bool const isConst = element->IsConst();
    int const first = row + 1;
    if (element->Type() == qv2core::V_MAP) {
        std::shared_ptr<rvk::Array> const keys = element->Keys();
        int added = 0;
        for (std::int64_t j = 0; keys && j < keys->Count(); ++j) {
            QString const key = QString::fromStdString(keys->At(j).StringValue());
            // A script may have taken the entry away during the listing.
            std::shared_ptr<RI20::Value> const child = ValuePaths::childOf(element, key);
            if (!child)
                continue;
            list.AddRowAt(first + added, {key}, depth);
            setRowProps(list.LastAddedRowIndex(), ValuePaths::childPath(path, key), child, isConst,
                        addressable && ValuePaths::keyFitsPath(key));
            ++added;
            BackgroundYield();
        }
        return;
    }
    std::int64_t const size = element->Size();
    for (std::int64_t i = 0; i < size; ++i) {
        std::shared_ptr<RI20::Value> const child = ValuePaths::elementOf(element, i);
        if (!child)
            break;
        list.AddRowAt(first + int(i), {QString::number(i)}, depth);
        setRowProps(list.LastAddedRowIndex(), ValuePaths::indexPath(path, i), child, isConst, addressable);
        BackgroundYield();
    }
}

void RI20ValueEdit::setRowProps(int row, QString const& path, std::shared_ptr<RI20::Value> const& value,
                                bool parentIsConst, bool addressable)
{
    ravik::DesktopListBox& list = *lbEntries_;
    int const side = list.RowHeight();
    auto picture = std::make_shared<ravik::Picture>(side, side);
    qv2core::vtype const type = value->Type();
    list.RowTagAt(row, ravik::Variant(path));
    if (!parentIsConst && addressable)
        list.CellTypeAt(row, 0, CellTypes::TextField);
    std::shared_ptr<ravik::Picture> icon = typeIcon(type);
    switch (type) {
    case qv2core::V_MAP:
    case qv2core::V_ARRAY:
    case qv2core::V_LIST:
        list.RowExpandableAt(row, true);
        break;
    case qv2core::V_FUNCTION:
    case qv2core::V_BINEXEC:
        break;
    case qv2core::V_BOOLEAN:
        list.CellTypeAt(row, 1, CellTypes::CheckBox);
        list.CellCheckBoxValueAt(row, 1, value->Val().BooleanValue());
        break;
    default:
        // Secret settings are never shown.
        list.CellTextAt(row, 1, rowIsSecret(row) ? secretShown() : QString::fromStdString(value->toText()));
        list.CellTypeAt(row, 1, addressable ? CellTypes::TextField : CellTypes::Normal);
        break;
    }
    if (value->isA("RI20.Message"))
        icon = msgIcon();
    if (icon)
        picture->Graphics().DrawPicture(*icon, 0, 0, side, side, 0, 0, icon->Width(), icon->Height());
    list.RowImageAt(row, picture);
}

std::shared_ptr<RI20::Value> RI20ValueEdit::ValByString(QString const& typeName)
{
    auto value = std::make_shared<RI20::Value>();
    if (ravik::same(typeName, QStringLiteral("NIL")))
        value->Val(rvk::Variant());
    else if (ravik::same(typeName, QStringLiteral("Boolean")))
        value->Val(rvk::Variant(false));
    else if (ravik::same(typeName, QStringLiteral("Integer")))
        value->Val(rvk::Variant(std::int64_t(0)));
    else if (ravik::same(typeName, QStringLiteral("Double")))
        value->Val(rvk::Variant(0.0));
    else if (ravik::same(typeName, QStringLiteral("String")))
        value->Val(rvk::Variant(std::string()));
    else if (ravik::same(typeName, QStringLiteral("Map")))
        value->Reset(qv2core::V_MAP);
    else if (ravik::same(typeName, QStringLiteral("Array")))
        value->Reset(qv2core::V_LIST);
    else if (ravik::same(typeName, QStringLiteral("Code")))
        value->Val(rvk::Variant(":{x+=1;}"));
    else if (ravik::same(typeName, QStringLiteral("Message")))
        return std::make_shared<RI20::Message>();
    return value;
}

void RI20ValueEdit::storeAt(QString const& path, std::shared_ptr<RI20::Value> const& value)
{
    root->Subscript(rvk::Variant(path.toStdString()), value);
}

int RI20ValueEdit::rowWithPath(QString const& path) const
{
    for (int row = 0; row <= lbEntries_->LastRowIndex(); ++row) {
        if (rowPath(row) == path)
            return row;
        BackgroundYield();
    }
    return -1;
}

int RI20ValueEdit::firstColumnWidth() const
{
    return lbEntries_->ColumnWidths().section(QLatin1Char(','), 0, 0).trimmed().toInt();
}

int RI20ValueEdit::shownFirstColumnWidth() const
{
    return lbEntries_->ColumnWidthAt(0);
}

void RI20ValueEdit::placeCodeEditor()
{
    ravik::DesktopListBox const& list = *lbEntries_;
    int const left = list.Left() + shownFirstColumnWidth() + 2;
    codeEdit_->SetBounds(left, list.Top() + 1, Width() - left, list.Height() - 2);
}

void RI20ValueEdit::relist(int row)
{
    if (row < 0) {
        expand(-1);
        return;
    }
    lbEntries_->RowExpandedAt(row, false);
    lbEntries_->RowExpandedAt(row, true);
}
