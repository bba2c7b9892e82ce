#pragma once

#include "ravik/ui/DesktopUIControl.h"
#include "ravik/ui/FontSettings.h"

class QTextEdit;

namespace ravik {

// The framework's text area: plain or styled text in many lines. Styles are
// read and set through the selection. TextChanged fires for every change,
// also for changes made by code.
class DesktopTextArea : public DesktopUIControl, public FontSettings {
public:
    DesktopTextArea();

    QString Text() const;
    void Text(QString const& text);
    bool ReadOnly() const;
    void ReadOnly(bool readOnly);
    bool HasBorder() const;
    void HasBorder(bool border);
    bool HasVerticalScrollbar() const;
    void HasVerticalScrollbar(bool has);
    bool HasHorizontalScrollbar() const;
    void HasHorizontalScrollbar(bool has);
    Color BackgroundColor() const { return backgroundColor_; }
    void BackgroundColor(Color color);

    int SelectionStart() const;
    void SelectionStart(int start);
    int SelectionLength() const;
    void SelectionLength(int length);
    QString SelectedText() const;
    // True when every character of the selection has the style.
    bool SelectionBold() const;
    void SelectionBold(bool bold);
    bool SelectionUnderline() const;
    void SelectionUnderline(bool underline);
    // The colour of the selection's first character.
    Color SelectionTextColor() const;
    void SelectionTextColor(Color color);

    Event<void(DesktopTextArea&)> TextChanged;

private:
    QTextEdit* area() const;
    template <class Test>
    bool selectionAll(Test test) const;

    Color backgroundColor_ = Color::RGB(255, 255, 255);
};

} // namespace ravik
