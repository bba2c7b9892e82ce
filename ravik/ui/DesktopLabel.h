#pragma once

#include "ravik/ui/DesktopUIControl.h"
#include "ravik/ui/FontSettings.h"

class QLabel;

namespace ravik {

// The framework's label: one line by default, or wrapped at its width. A
// carriage return in the text breaks the line.
class DesktopLabel : public DesktopUIControl, public FontSettings {
public:
    enum class TextAlignments { Default = 0, Left = 1, Center = 2, Right = 3 };

    DesktopLabel();

    QString Text() const;
    void Text(QString const& text);
    TextAlignments TextAlignment() const { return alignment_; }
    void TextAlignment(TextAlignments alignment);
    bool Multiline() const;
    void Multiline(bool multiline);
    bool Selectable() const;
    void Selectable(bool selectable);

private:
    QLabel* label() const;
    void applyAlignment();

    QString text_;
    TextAlignments alignment_ = TextAlignments::Default;
};

} // namespace ravik
