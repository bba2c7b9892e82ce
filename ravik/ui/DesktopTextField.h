#pragma once

#include "ravik/ui/DesktopUIControl.h"
#include "ravik/ui/FontSettings.h"

class QLineEdit;

namespace ravik {

// The framework's one-line text field. TextChanged fires for every change,
// also for changes made by code.
class DesktopTextField : public DesktopUIControl, public FontSettings {
public:
    DesktopTextField();

    QString Text() const;
    void Text(QString const& text);
    // Masked entry: the text shows as bullets.
    bool Password() const;
    void Password(bool masked);
    // Grey text shown while the field is empty.
    QString Hint() const;
    void Hint(QString const& hint);
    bool ReadOnly() const;
    void ReadOnly(bool readOnly);
    bool HasBorder() const;
    void HasBorder(bool border);
    Color BackgroundColor() const { return backgroundColor_; }
    void BackgroundColor(Color color);
    // 0: no limit.
    int MaximumCharactersAllowed() const { return maximumCharacters_; }
    void MaximumCharactersAllowed(int count);

    void SelectAll();
    QString SelectedText() const;

    Event<void(DesktopTextField&)> TextChanged;

private:
    QLineEdit* field() const;

    Color backgroundColor_ = Color::RGB(255, 255, 255);
    int maximumCharacters_ = 0;
};

} // namespace ravik
