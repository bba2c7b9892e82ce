#pragma once

#include "ravik/ui/DesktopUIControl.h"
#include "ravik/ui/FontSettings.h"

class QTextEdit;

namespace ravik {

class DesktopMenuItem;

// The framework's text area: plain or styled text in many lines. Styles are
// read and set through the selection. TextChanged fires for every change,
// also for changes made by code.
class DesktopTextArea : public DesktopUIControl, public FontSettings {
public:
    DesktopTextArea();

    QString Text() const;
    void Text(QString const& text);
    // Appends the text after the last character; the selection stays.
    void AddText(QString const& text);
    // Whether the tab key types a tab (true unless set) or moves the focus.
    bool AllowTabs() const;
    void AllowTabs(bool allow);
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
    // A right click (or the menu key): ConstructContextualMenu fills the base
    // item and answers true to show it at (x, y); the entry chosen goes to
    // ContextualMenuItemSelected. Without a handler the area shows its own
    // editing menu.
    Event<bool(DesktopTextArea&, DesktopMenuItem& base, int x, int y)> ConstructContextualMenu;
    Event<bool(DesktopTextArea&, DesktopMenuItem& item)> ContextualMenuItemSelected;
    // Runs those two steps as a right click at (x, y) does; true when an
    // entry was chosen and handled.
    bool ShowContextualMenu(int x, int y);

private:
    QTextEdit* area() const;
    template <class Test>
    bool selectionAll(Test test) const;

    Color backgroundColor_ = Color::RGB(255, 255, 255);
};

} // namespace ravik
