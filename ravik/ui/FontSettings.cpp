/*
 * Applies a font and a text colour to one widget. Each setter stores its value and calls apply,
 * which rebuilds the whole font and palette from the stored fields, so the order of the setters
 * does not matter. The widget keeps its own look until the first setter runs.
 */
#include "ravik/ui/FontSettings.h"

#include "ravik/core/TextCompare.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <cmath>

namespace ravik {

void FontSettings::FontName(QString const& name)
{
    name_ = name;
    apply();
}

void FontSettings::FontSize(double pixels)
{
    size_ = pixels;
    apply();
}

void FontSettings::Bold(bool bold)
{
    bold_ = bold;
    apply();
}

void FontSettings::Italic(bool italic)
{
    italic_ = italic;
    apply();
}

void FontSettings::Underline(bool underline)
{
    underline_ = underline;
    apply();
}

void FontSettings::TextColor(Color color)
{
    textColor_ = color;
    apply();
}

void FontSettings::apply()
{
    // Starting from the application's font lets a return to "System" or size 0 undo an earlier
    // family or size.
    QFont font = QApplication::font();
    if (!name_.isEmpty() && !same(name_, QStringLiteral("System"))) {
        font.setFamily(name_);
        // Where a monospaced family of the original platform is missing,
        // another monospaced one stands in.
        for (char const* fixed : {"Monaco", "Menlo", "Courier", "Courier New"}) {
            if (same(name_, QLatin1String(fixed)))
                font.setStyleHint(QFont::Monospace);
        }
    }
    // Sizes round to whole pixels, at least 1: 12.5 gives 13 and 0.3 gives 1.
    if (size_ > 0)
        font.setPixelSize(std::max(1, int(std::lround(size_))));
    font.setBold(bold_);
    font.setItalic(italic_);
    font.setUnderline(underline_);
    target_->setFont(font);
    QPalette palette = target_->palette();
    palette.setColor(QPalette::WindowText, textColor_.toQColor());
    palette.setColor(QPalette::Text, textColor_.toQColor());
    palette.setColor(QPalette::ButtonText, textColor_.toQColor());
    target_->setPalette(palette);
}

} // namespace ravik
