#pragma once

// A window holding one script editor control, set up as the application's
// hosts set theirs up, and probes of the control's view picture.

#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <functional>
#include <memory>

namespace editortest {

struct EditorSetup {
    bool multi = false;
    std::shared_ptr<ravik::FolderItem> folder;
    int width = 649;
    int height = 210;
    // Runs before the control opens (handlers of the host, other settings).
    std::function<void(Ctrl_CodeFinal&)> prepare;
    // The edit timer stays off unless asked for: tests tick it by hand.
    bool timerRuns = false;

    EditorSetup& multiDocument(bool on = true)
    {
        multi = on;
        return *this;
    }
    EditorSetup& recoveryFolder(std::shared_ptr<ravik::FolderItem> f)
    {
        folder = std::move(f);
        return *this;
    }
    EditorSetup& size(int w, int h)
    {
        width = w;
        height = h;
        return *this;
    }
    EditorSetup& beforeOpening(std::function<void(Ctrl_CodeFinal&)> f)
    {
        prepare = std::move(f);
        return *this;
    }
};

class EditorWindow : public ravik::DesktopWindow {
public:
    explicit EditorWindow(EditorSetup const& setup)
    {
        Width(setup.width + 40);
        Height(setup.height + 40);
        editor = std::make_shared<Ctrl_CodeFinal>();
        // The hosts' settings.
        editor->TabulatorLength = 4;
        editor->KeywordColor = ravik::Color(0xFF00FF);
        editor->CompleteBoxColor = ravik::Color(0x606060);
        editor->MultiFile = setup.multi;
        editor->TempFolder = setup.folder;
        editor->LockLeft(true);
        editor->LockTop(true);
        editor->LockRight(true);
        editor->LockBottom(true);
        if (setup.prepare)
            setup.prepare(*editor);
        editor->EmbedWithin(*this, 0, 0, setup.width, setup.height);
    }

    std::shared_ptr<Ctrl_CodeFinal> editor;
};

// Opens a window with the editor; the editor opens with it.
inline std::shared_ptr<EditorWindow> openEditor(EditorSetup const& setup = EditorSetup())
{
    auto window = std::make_shared<EditorWindow>(setup);
    window->Show();
    if (!setup.timerRuns)
        window->editor->EditorTimer().Enabled(false);
    return window;
}

// The keys of the open documents in multi-document mode, in their order.
inline QStringList keysOf(Ctrl_CodeFinal const& editor)
{
    QStringList keys;
    for (ravik::Variant const& key : editor.multiDictionary->Keys())
        keys << key.StringValue();
    return keys;
}

// The view's measures, as its own graphics give them.
struct ViewMetrics {
    explicit ViewMetrics(Ctrl_CodeFinal& editor)
        : g(editor.imgNext->Graphics())
        , h(g.TextHeight())
        , h0(std::trunc(h))
    {
    }
    double baseline(std::int64_t row) const { return 20 + double(row) * (h + 2); }
    // Rows whose baselines lie within a canvas of that height.
    std::int64_t rowsFitting(int canvasHeight) const
    {
        std::int64_t rows = 0;
        while (baseline(rows) <= canvasHeight)
            ++rows;
        return rows;
    }
    double width(QString const& text) const { return g.TextWidth(text); }

    ravik::Graphics& g;
    double h;
    double h0;
};

inline ravik::Color pixel(ravik::Picture& picture, double x, double y)
{
    return picture.RGBSurface()->Pixel(int(x), int(y));
}

inline bool isWhite(ravik::Color c)
{
    return c.Red() == 255 && c.Green() == 255 && c.Blue() == 255 && c.Alpha() == 0;
}

// The rightmost column from x0 up to (not including) x1 that holds a pixel
// other than white between the rows top and bottom (inclusive); -1 when all
// are white.
inline int rightmostInk(ravik::Picture& picture, int x0, int x1, int top, int bottom)
{
    for (int x = x1 - 1; x >= x0; --x) {
        for (int y = std::max(0, top); y <= bottom && y < picture.Height(); ++y) {
            if (!isWhite(pixel(picture, x, y)))
                return x;
        }
    }
    return -1;
}

// Whether some pixel of the box shows the colour over white, at least half
// covered: the smoothed edges of text lie between the colour and white.
inline bool showsColour(ravik::Picture& picture, int x0, int x1, int top, int bottom, ravik::Color colour)
{
    for (int x = std::max(0, x0); x < x1 && x < picture.Width(); ++x) {
        for (int y = std::max(0, top); y <= bottom && y < picture.Height(); ++y) {
            ravik::Color const p = pixel(picture, x, y);
            if (isWhite(p))
                continue;
            // The coverage that the channel furthest from white tells.
            int const channels[3][2] = {{p.Red(), colour.Red()}, {p.Green(), colour.Green()},
                                        {p.Blue(), colour.Blue()}};
            int span = 0;
            double coverage = 0;
            for (auto const& [seen, wanted] : channels) {
                if (255 - wanted > span) {
                    span = 255 - wanted;
                    coverage = double(255 - seen) / double(span);
                }
            }
            if (coverage < 0.5)
                continue;
            bool fits = true;
            for (auto const& [seen, wanted] : channels)
                fits = fits && std::abs(seen - (255 - (255 - wanted) * std::min(coverage, 1.0))) <= 24;
            if (fits)
                return true;
        }
    }
    return false;
}

} // namespace editortest
