#pragma once

#include "ravik/core/Color.h"

#include <QString>

class QWidget;

namespace ravik {

// The font and text colour of a control that shows text. Sizes are in
// pixels; size 0 and the name "System" (or no name) mean the system's.
class FontSettings {
public:
    QString const& FontName() const { return name_; }
    void FontName(QString const& name);
    double FontSize() const { return size_; }
    void FontSize(double pixels);
    bool Bold() const { return bold_; }
    void Bold(bool bold);
    bool Italic() const { return italic_; }
    void Italic(bool italic);
    bool Underline() const { return underline_; }
    void Underline(bool underline);
    Color TextColor() const { return textColor_; }
    void TextColor(Color color);

protected:
    explicit FontSettings(QWidget* target) : target_(target) {}
    ~FontSettings() = default;

private:
    void apply();

    QWidget* target_;
    QString name_ = QStringLiteral("System");
    double size_ = 0;
    bool bold_ = false;
    bool italic_ = false;
    bool underline_ = false;
    Color textColor_;
};

} // namespace ravik
