// The editor control's completion: the documents' completion dictionaries,
// the builder of a dictionary from an engine value tree, and the popup that
// lists the names continuing the member path left of the cursor and inserts
// the chosen one with its template.
#include "designer/codeeditor/Ctrl_CodeFinal.h"

#include "designer/catalogue/AutoDict.h"
#include "designer/codeeditor/KeywordBlock.h"
#include "designer/codeeditor/ViewLayout.h"
#include "designer/core/TextChars.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopRectangle.h"
#include "ravik/ui/DesktopScrollbar.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

#include <cmath>

namespace {

// The popup stands this far below the cursor's baseline, or, when it would
// reach below the canvas, this far above.
constexpr double PopupBelowBaseline = 10;
constexpr int PopupAboveShift = 200;

bool isTemplate(ravik::Variant const& value)
{
    return value.Type() == ravik::Variant::TypeString && value.StringValue().startsWith(QLatin1Char('('));
}

} // namespace

std::shared_ptr<ravik::Dictionary> Ctrl_CodeFinal::getAutoDict(QString const& path) const
{
    QString const key = path.startsWith(QLatin1Char(':')) ? path.mid(1) : path;
    std::shared_ptr<CEditData> const document = key.isEmpty() ? currentEdit : filed(key);
    return document ? document->AutoDict : nullptr;
}

void Ctrl_CodeFinal::setAutoDict(QString const& path, std::shared_ptr<ravik::Dictionary> const& dict)
{
    QString const key = path.startsWith(QLatin1Char(':')) ? path.mid(1) : path;
    if (std::shared_ptr<CEditData> const document = key.isEmpty() ? currentEdit : filed(key))
        document->AutoDict = dict;
}

std::shared_ptr<ravik::Dictionary> Ctrl_CodeFinal::CreateAutoDict(std::shared_ptr<ravik::Dictionary> const& tree,
                                                                  bool withKeywords)
{
    auto result = std::make_shared<ravik::Dictionary>();
    if (tree) {
        for (ravik::Variant const& key : tree->Keys()) {
            QString const name = key.StringValue();
            ravik::Variant const value = tree->Value(key);
            if (value.IsA<ravik::Dictionary>())
                result->Value(name, CreateAutoDict(value.ObjectValue<ravik::Dictionary>(), false));
            else
                result->Value(name + Globals::CompletionSuffix(value).value_or(QString()), QString());
        }
    }
    if (withKeywords) {
        std::pair<char const*, QString> const templates[] = {
            {"for", KeywordBlock("(i=0:i<1:i+=1) ")},
            {"foreach", KeywordBlock("(d,drv)")},
            {"while", KeywordBlock("(x==0)")},
            {"dowhile", KeywordBlock("(x==0)")},
            {"if", KeywordBlock("(x==0)")},
            {"OK", QString()},
            {"NIL", QString()},
            {"true", QString()},
            {"false", QString()},
            {"return", QStringLiteral("(0);")},
            {"delay", QStringLiteral("(1000);")},
            {"wait", QStringLiteral("(\"name\",100);")},
            {"notify", QStringLiteral("(\"name\",value);")},
            {"func", QStringLiteral("(params)")},
            {"switch", KeywordBlock("(x) ")},
            {"case", QStringLiteral("(0)")},
            {"default", QStringLiteral(" ")},
            {"continue", QStringLiteral(";")},
            {"break", QStringLiteral(";")},
            {"else", QString()},
        };
        for (auto const& [keyword, text] : templates)
            result->Value(QString::fromLatin1(keyword), text);
    }
    return result;
}

void Ctrl_CodeFinal::drawAutoComp()
{
    if (!currentEdit || !imgNext)
        return;
    // A document without a dictionary offers nothing: the popup counts as
    // closed, so that Return and Tab keep their own meaning.
    if (!currentEdit->AutoDict) {
        autoBoxStatus = -1;
        return;
    }
    CEditData const& d = *currentEdit;
    ravik::DesktopListBox& list = *LbAutoComp();
    if (autoBoxStatus == 0) {
        list.RemoveAllRows();
        autoBoxResult.clear();
        if (autoBoxSValue.isEmpty()) {
            autoBoxStatus = -1;
            return;
        }
        QStringList const segments = autoBoxSValue.split(QLatin1Char('.'));
        std::shared_ptr<ravik::Dictionary> level = d.AutoDict;
        for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
            ravik::Variant const value = level->Lookup(segments[i], ravik::Variant());
            if (!value.IsA<ravik::Dictionary>()) {
                autoBoxStatus = -1;
                return;
            }
            level = value.ObjectValue<ravik::Dictionary>();
        }
        // The typed part picks names with regard to letter case.
        QString const& typed = segments.back();
        QStringList rows;
        for (ravik::Variant const& key : level->Keys()) {
            QString const name = key.StringValue();
            // An empty name would be an empty row.
            if (name.isEmpty() || !name.startsWith(typed, Qt::CaseSensitive))
                continue;
            autoBoxResult.emplace_back(key, level->Value(key));
            rows << name;
        }
        for (QString const& row : rows)
            list.AddRow({row});
    }
    if (autoBoxResult.empty()) {
        autoBoxStatus = -1;
        return;
    }

    // Below the cursor's row, or above it near the canvas's bottom; its left
    // edge 30 pixels left of the cursor, or against the canvas's right edge.
    ravik::Graphics& g = imgNext->Graphics();
    double const h = g.TextHeight();
    auto y = int(std::trunc(ViewLayout::FirstBaseline + PopupBelowBaseline
                            + double(d.EditLine - ScrY()->Value()) * (h + ViewLayout::RowGap)));
    if (CnvText()->Height() < y + RectAutoComp()->Height())
        y -= PopupAboveShift;
    QString const& line = d.CurrentText.at(d.EditLine);
    std::int64_t const scrolled = ScrX()->Value();
    QString const beforeCursor =
        d.EditPosition > scrolled
            ? TextChars::firstChars(TextChars::afterFirstChars(line, scrolled), d.EditPosition - scrolled)
            : QString();
    auto x = int(std::trunc(g.TextWidth(shownText(beforeCursor)) + ViewLayout::TextLeft - 30));
    if (CnvText()->Width() < x + RectAutoComp()->Width())
        x = CnvText()->Width() - RectAutoComp()->Width();
    RectAutoComp()->SetBounds(CnvText()->Left() + x, CnvText()->Top() + y, RectAutoComp()->Width(),
                              RectAutoComp()->Height());

    list.SelectedRowIndex(int(autoBoxStatus));
    RectAutoComp()->Visible(true);
    list.SetFocus();
}

void Ctrl_CodeFinal::autoComplete(std::int64_t row)
{
    if (!currentEdit || row < 0 || row >= std::int64_t(autoBoxResult.size()))
        return;
    std::shared_ptr<CEditData> const document = currentEdit;
    CEditData& d = *document;
    ravik::Pair const entry = autoBoxResult[std::size_t(row)];
    QString const typed = d.getExpressionLeft(-1, -1, true);
    QString text = TextChars::afterFirstChars(entry.Left.StringValue(), TextChars::charCount(typed));
    if (isTemplate(entry.Right))
        text += entry.Right.StringValue();
    qsizetype const bracket = text.indexOf(QLatin1Char('('));
    std::int64_t const bracketAt = bracket < 0 ? -1 : TextChars::charCount(text.left(bracket));
    std::int64_t const line = d.EditLine;
    std::int64_t const column = d.EditPosition;
    // The lines of a block keep the indentation of the line it starts on.
    text.replace(QLatin1Char('\n'), QLatin1Char('\n') + QString(qsizetype(d.getBeginTabs(-1)), QLatin1Char('\t')));
    if (d.EditPosition == TextChars::charCount(d.CurrentText.at(d.EditLine)) && text.endsWith(QLatin1Char(')')))
        text += QLatin1Char(';');
    d.insertText(text);
    if (bracketAt >= 0) {
        // The first field after "(" is selected, so that typing replaces it.
        d.EditLine = line;
        d.EditPosition = column + bracketAt + 1;
        QString const field = d.getExpressionRight(-1, -1, false);
        if (!field.isEmpty()) {
            d.SelLine = line;
            d.SelPosition = d.EditPosition;
            d.EditPosition += TextChars::charCount(field);
        } else {
            ++d.EditPosition;
        }
    }
    textChanged();
    autoBoxStatus = -1;
    autoBoxSValue = d.getExpressionLeft(-1, -1, false);
    drawText(-1);
}

bool Ctrl_CodeFinal::LbAutoComp_PaintCellBackground(ravik::Graphics& g, int row, int)
{
    bool const selected = row >= 0 && row == LbAutoComp()->SelectedRowIndex();
    g.DrawingColor(selected ? SelectionColor : CompleteBoxColor);
    g.FillRectangle(0, 0, g.Width(), g.Height());
    return true;
}

bool Ctrl_CodeFinal::LbAutoComp_KeyDown(QString const& key)
{
    char16_t const code = key.isEmpty() ? 0 : key.at(0).unicode();
    // Up and Down, Home, End, Page Up and Page Down move the list's
    // selection.
    if (code == 30 || code == 31 || code == 1 || code == 4 || code == 11 || code == 12)
        return false;
    int const row = LbAutoComp()->SelectedRowIndex();
    if (code == 13 || code == 9) {
        if (row < 0)
            return false;
        autoComplete(row);
        SetFocus();
        return true;
    }
    // Every other key goes on to the text, so typing carries on while the
    // list has the focus.
    SetFocus();
    return Ev_KeyDown(key);
}

void Ctrl_CodeFinal::LbAutoComp_FocusLost()
{
    SetFocus();
}

void Ctrl_CodeFinal::LbAutoComp_DoublePressed()
{
    int const row = LbAutoComp()->SelectedRowIndex();
    if (row >= 0)
        autoComplete(row);
}
