// The editor control's tab bar in multi-document mode: one tab for each
// open document, the current one highlighted, each with a close mark; a
// press switches or closes documents; "<" and ">" scroll the tabs while they
// do not fit.
#include "designer/codeeditor/Ctrl_CodeFinal.h"

#include "ravik/core/Dictionary.h"
#include "ravik/core/Point.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/Graphics.h"

#include <cmath>

namespace {

QString const TabFontName = QStringLiteral("System");
constexpr double TabFontSize = 13;
constexpr double CloseMarkFontSize = 16;
constexpr double FirstTabLeft = 10;
// A tab is its label's width and this much wider.
constexpr double TabPadding = 25;
constexpr double TabCorner = 15;
// A press this near a tab's right edge closes it.
constexpr double CloseZone = 20;
// Where the tab bar starts while its tabs overflow: right of the buttons.
constexpr int ShiftBeyondButtons = 5;
constexpr ravik::Color Transparent(0xFF000000);
constexpr ravik::Color TabFill(0xFFFFFF);
constexpr ravik::Color TabInk(0x000000);
constexpr ravik::Color CloseMarkColor(0xFF0000);

// The last two parts of a key split at "/", or else at ".", or the key.
QString tabCaption(QString const& key)
{
    QChar const separator = key.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('.');
    QStringList const parts = key.split(separator);
    if (parts.size() < 2)
        return key;
    return parts[parts.size() - 2] + separator + parts.back();
}

} // namespace

void Ctrl_CodeFinal::CnvNavigator_Paint(ravik::Graphics& g)
{
    if (!multiDictionary || !navHelper)
        return;
    ravik::DesktopCanvas& strip = *CnvNavigator();
    navHelper->RemoveAll();
    ButNext()->Enabled(false);
    double const width = strip.Width();
    double const height = strip.Height();
    g.DrawingColor(Transparent);
    g.FillRectangle(0, 0, width, height);
    g.FontName(TabFontName);
    double x = FirstTabLeft;
    std::int64_t count = 0;
    for (ravik::Variant const& key : multiDictionary->Keys()) {
        g.FontSize(TabFontSize);
        g.Bold(false);
        if (count++ < navOffset)
            continue;
        QString const label = tabCaption(key.StringValue()) + QStringLiteral(" |");
        double const d = std::trunc(g.TextWidth(label) + TabPadding);
        double const right = x + d;
        if (right >= width) {
            // The tabs overflow: the strip moves right of the buttons, and
            // ">" scrolls on once it is there.
            if (strip.Left() != 0) {
                ButNext()->Enabled(true);
            } else {
                int const left = ButNext()->Left() + ButNext()->Width() + ShiftBeyondButtons;
                strip.SetBounds(left, strip.Top(), strip.Width() - left, strip.Height());
                strip.Refresh();
            }
            return;
        }
        bool const current = multiDictionary->Value(key).ObjectValue<CEditData>() == currentEdit;
        g.DrawingColor(current ? SelectionColor : TabFill);
        g.FillRoundRectangle(x, 0, d, height + TabCorner, TabCorner, TabCorner);
        g.DrawingColor(TabInk);
        g.DrawRoundRectangle(x, 0, d, height + TabCorner, TabCorner, TabCorner);
        g.DrawText(label, x + 8, height - 6);
        g.DrawingColor(CloseMarkColor);
        g.FontSize(CloseMarkFontSize);
        g.Bold(true);
        g.DrawText(QStringLiteral("x"), right - 14, height - 7);
        g.Bold(false);
        navHelper->Value(key, std::make_shared<ravik::Point>(x, right));
        x = right + 1;
    }
    if (navOffset == 0 && strip.Left() != 0) {
        strip.SetBounds(0, strip.Top(), strip.Width() + strip.Left(), strip.Height());
        strip.Refresh();
    }
}

bool Ctrl_CodeFinal::CnvNavigator_MouseDown(std::int64_t x, std::int64_t)
{
    SetFocus();
    if (!multiDictionary || !navHelper)
        return true;
    std::shared_ptr<CEditData> previous;
    bool switchPending = false;
    // The tabs of the last paint, left to right.
    for (ravik::Variant const& key : navHelper->Keys()) {
        std::shared_ptr<CEditData> const document = filed(key.StringValue());
        // A tab whose document the host has closed since the paint.
        if (!document)
            continue;
        if (switchPending) {
            switchToTab(document);
            return true;
        }
        auto const extent = navHelper->Value(key).ObjectValue<ravik::Point>();
        if (extent->X <= double(x) && double(x) <= extent->Y) {
            if (currentEdit)
                recordSnapshot(HistoryDepth);
            if (double(x) > extent->Y - CloseZone) {
                closeTab(key.StringValue(), previous, switchPending);
                if (!switchPending)
                    return true;
                continue;
            }
            switchToTab(document);
            return true;
        }
        previous = document;
    }
    if (switchPending) {
        makeCurrent(nullptr);
        CnvNavigator()->Refresh();
        Cmd_SetErrorBox(false);
        drawText(-1);
    }
    return true;
}

void Ctrl_CodeFinal::switchToTab(std::shared_ptr<CEditData> document)
{
    makeCurrent(std::move(document));
    CnvNavigator()->Refresh();
    Cmd_SetErrorBox(false);
    drawText(-1);
}

void Ctrl_CodeFinal::closeTab(QString const& key, std::shared_ptr<CEditData> const& previous, bool& switchPending)
{
    if (Data_Closing.Raise(key))
        return;
    std::shared_ptr<CEditData> const document = filed(key);
    if (!mayDrop(document)) {
        drawText(-1);
        return;
    }
    multiDictionary->Remove(key);
    dropRecoveryFile(*document);
    if (document != currentEdit) {
        CnvNavigator()->Refresh();
        return;
    }
    if (previous) {
        // The error list stays: it is hidden only when the next tab or no
        // document takes over.
        makeCurrent(previous);
        CnvNavigator()->Refresh();
        drawText(-1);
        return;
    }
    switchPending = true;
}

void Ctrl_CodeFinal::ButNext_Pressed()
{
    ++navOffset;
    ButPrev()->Enabled(true);
    CnvNavigator()->Refresh();
}

void Ctrl_CodeFinal::ButPrev_Pressed()
{
    if (navOffset > 0)
        --navOffset;
    if (navOffset == 0)
        ButPrev()->Enabled(false);
    CnvNavigator()->Refresh();
}
