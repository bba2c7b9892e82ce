// The editor control's compile-error list.
#include "designer/codeeditor/Ctrl_CodeFinal.h"

#include "designer/core/CompileErrors.h"
#include "designer/core/TextChars.h"
#include "ravik/core/Pair.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopScrollbar.h"

#include <algorithm>

namespace {

// The background of the chosen error's stretch, for one paint.
constexpr ravik::Color ErrorSelectionColor(0xFF9A98);

ravik::Variant positionTag(CompileErrors::Position position)
{
    return ravik::Variant(std::make_shared<ravik::Pair>(ravik::Variant(position.line), ravik::Variant(position.column)));
}

// A row's position kept inside the document: its line among the lines, its
// column within that line.
CompileErrors::Position keptInside(CEditData const& document, ravik::Variant const& tag)
{
    std::shared_ptr<ravik::Pair> const pair = tag.ObjectValue<ravik::Pair>();
    if (!pair)
        return {};
    std::int64_t const last = document.CurrentText.size() - 1;
    std::int64_t const line = std::clamp<std::int64_t>(pair->Left.Int64Value(), 0, last);
    std::int64_t const length = TextChars::charCount(document.CurrentText.at(line));
    return {line, std::clamp<std::int64_t>(pair->Right.Int64Value(), 0, length)};
}

} // namespace

void Ctrl_CodeFinal::setErrors(QString const& errorText, QString const& path)
{
    QString const key = path.startsWith(QLatin1Char(':')) ? path.mid(1) : path;
    std::shared_ptr<CEditData> const document = key.isEmpty() ? currentEdit : filed(key);
    if (!document)
        return;
    LBErrors()->RemoveAllRows();
    if (CompileErrors::body(errorText).isEmpty()) {
        Cmd_SetErrorBox(false);
        return;
    }
    // The offsets count the bytes of the code as it was compiled.
    for (CompileErrors::Error const& error : CompileErrors::read(errorText, document->getCode().mid(1))) {
        LBErrors()->AddRow({QString::number(error.start.line), error.message});
        int const row = LBErrors()->LastAddedRowIndex();
        LBErrors()->CellTagAt(row, 0, positionTag(error.start));
        LBErrors()->CellTagAt(row, 1, positionTag(error.end));
    }
    Cmd_SetErrorBox(true);
}

void Ctrl_CodeFinal::Cmd_SetErrorBox(bool visible)
{
    if (LBErrors()->Visible() == visible)
        return;
    int const change = visible ? -LBErrors()->Height() : LBErrors()->Height();
    if (!visible) {
        LBErrors()->Enabled(false);
        LBErrors()->Visible(false);
    }
    CnvText()->Height(CnvText()->Height() + change);
    ScrY()->Height(ScrY()->Height() + change);
    drawText(-1);
    if (visible) {
        LBErrors()->Enabled(true);
        LBErrors()->Visible(true);
    }
}

void Ctrl_CodeFinal::LBErrors_SelectionChanged()
{
    int const row = LBErrors()->SelectedRowIndex();
    if (row < 0 || !currentEdit)
        return;
    // The row may belong to another document than the one now current, or
    // to an older text: its positions are kept inside the current one.
    CompileErrors::Position const end = keptInside(*currentEdit, LBErrors()->CellTagAt(row, 1));
    CompileErrors::Position const start = std::min(end, keptInside(*currentEdit, LBErrors()->CellTagAt(row, 0)));
    currentEdit->selBackwards = false;
    currentEdit->EditLine = end.line;
    currentEdit->EditPosition = end.column;
    currentEdit->SelLine = start.line;
    currentEdit->SelPosition = start.column;
    ravik::Color const kept = SelectionColor;
    SelectionColor = ErrorSelectionColor;
    drawText(-1);
    SelectionColor = kept;
}
