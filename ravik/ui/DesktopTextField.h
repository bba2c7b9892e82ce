#pragma once

#include "ravik/ui/DesktopUIControl.h"
#include "ravik/ui/FontSettings.h"

#include <memory>

class QLineEdit;

namespace ravik {

// The framework's one-line text field. TextChanged fires for every change,
// also for changes made by code; FocusLost when the keyboard focus leaves
// the field.
class DesktopTextField : public DesktopUIControl, public FontSettings {
public:
    enum class TextAlignments { Default = 0, Left = 1, Center = 2, Right = 3 };

    DesktopTextField();
    ~DesktopTextField() override;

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

    TextAlignments TextAlignment() const { return alignment_; }
    void TextAlignment(TextAlignments alignment);

    void SelectAll();
    QString SelectedText() const;

    Event<void(DesktopTextField&)> TextChanged;
    Event<void(DesktopTextField&)> FocusReceived;
    Event<void(DesktopTextField&)> FocusLost;

private:
    class FocusWatch;

    QLineEdit* field() const;

    TextAlignments alignment_ = TextAlignments::Default;
    std::unique_ptr<FocusWatch> focusWatch_;
    Color backgroundColor_ = Color::RGB(255, 255, 255);
    int maximumCharacters_ = 0;
};

} // namespace ravik
