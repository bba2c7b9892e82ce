#pragma once

#include "ravik/ui/DesktopUIControl.h"
#include "ravik/ui/FontSettings.h"

#include <QTextCharFormat>
#include <QTextCursor>

#include <memory>

class QObject;
class QPlainTextEdit;

namespace ravik {

class DesktopMenuItem;

// The framework's text area: plain or styled text in many lines. Styles are
// read and set through the selection. TextChanged fires for every change,
// also for changes made by code.
//
// A selection set by code, and styles set on it, reach the widget once the
// event loop runs, in one step that keeps the scroll position: marking many
// ranges costs one document change per range, and setting the selection by
// code never scrolls (VerticalScrollPosition does).
class DesktopTextArea : public DesktopUIControl, public FontSettings {
public:
    DesktopTextArea();
    ~DesktopTextArea() override;

    QString Text() const;
    void Text(QString const& text);
    // Appends the text at the end, in the plain style, whatever style the
    // text before it has; the selection stays where it is. Past the
    // character cap the oldest lines go (of a text longer than the cap, only
    // its end is kept).
    void AddText(QString const& text);
    // The number of characters of the text.
    int TextLength() const;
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
    // Whether the Tab key types a tab (the default); otherwise it moves the
    // focus to the next control.
    bool AllowTabs() const;
    void AllowTabs(bool allow);

    // The most lines the area keeps; beyond it the oldest lines go. 0, the
    // default, keeps every line.
    int MaximumLineCount() const;
    void MaximumLineCount(int lines);
    // The most characters the area keeps: beyond it whole lines go from the
    // start, and only a line longer than the cap by itself loses its start.
    // 0, the default, keeps every character.
    int MaximumCharacterCount() const { return maximumCharacters_; }
    void MaximumCharacterCount(int characters);
    // The length of the last line, without its line end (an unwrapped line:
    // the text after the last line end).
    int LastLineLength() const;
    // The line (0-based) of the character position, wrapped lines counted.
    int LineNumber(int position) const;
    // The first visible line; setting it scrolls there (as far as the text
    // reaches).
    int VerticalScrollPosition() const;
    void VerticalScrollPosition(int line);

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

    // A right click (or the menu key): ConstructContextualMenu fills the base
    // item; when it holds entries they pop up at (x, y) and the entry chosen
    // goes to ContextualMenuItemSelected. Without a handler of
    // ConstructContextualMenu the area shows its standard editing menu. True
    // when an entry was chosen and handled.
    bool ShowContextualMenu(int x, int y);

    Event<void(DesktopTextArea&)> TextChanged;
    Event<bool(DesktopTextArea&, DesktopMenuItem& base, int x, int y)> ConstructContextualMenu;
    Event<bool(DesktopTextArea&, DesktopMenuItem& item)> ContextualMenuItemSelected;

private:
    QPlainTextEdit* area() const;
    // The selection as code sees it: the one set by code and not yet handed
    // to the widget, else the widget's.
    QTextCursor const& selection() const;
    // Starts a change of the selection by code: pending styles are applied
    // first, and the widget is told when the event loop runs.
    QTextCursor& changeSelection();
    // Takes the widget's selection as the one code changes, until the event
    // loop runs.
    void holdSelection();
    void mergeStyle(QTextCharFormat const& format);
    // Removes what lies past the character cap from the start.
    void trimToCharacterCap();
    void applyPendingStyle() const;
    void showSelection();
    template <class Test>
    bool selectionAll(Test test) const;

    Color backgroundColor_ = Color::RGB(255, 255, 255);
    int maximumCharacters_ = 0;
    mutable QTextCursor selection_;
    mutable QTextCharFormat pendingStyle_;
    bool selectionPending_ = false;
    // The context of the deferred step: it goes with this object, so a step
    // still queued never reaches a control that is gone.
    std::unique_ptr<QObject> deferred_;
};

} // namespace ravik
