#pragma once

#include "designer/codeeditor/AutoClosers.h"
#include "designer/codeeditor/CEditData.h"
#include "designer/codeeditor/SyntaxHighlight.h"
#include "ravik/core/Color.h"
#include "ravik/core/Pair.h"
#include "ravik/core/Timer.h"
#include "ravik/ui/DesktopContainer.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>

namespace ravik {
class DesktopButton;
class DesktopCanvas;
class DesktopListBox;
class DesktopMenuItem;
class DesktopRectangle;
class DesktopScrollbar;
class Dictionary;
class DragItem;
class FolderItem;
class Graphics;
class Picture;
} // namespace ravik

class RecoveryFileWriter;

// The script editor: a container that a host embeds once and that then
// shows script documents by itself. It paints the current document into an
// off-screen picture shown on its text canvas (line numbers, syntax colours,
// selection, a blinking cursor), scrolls with its bars and the wheel, takes
// dropped text, lists the compiler's errors under the text and takes undo
// snapshots when typing pauses. It holds one document, or in multi-document
// mode (MultiFile) several documents by key behind a tab bar.
//
// Hosts open, read and close documents through the document operations and
// hear of the user's document actions through the Data_ events. With a
// recovery folder (TempFolder) every open document keeps its whole state in
// a recovery file there, and the documents found there come back when the
// control opens.
//
// The user types with formatting aids (indentation, paired quotes and
// brackets that typing the closing character steps over, blocks, comment
// toggle, jumps between fields and parameters, Tab and Shift+Tab indenting
// the selected lines), moves and selects with the cursor keys (arrows, Home,
// End, Page Up, Page Down, and with Command the document's ends and word
// steps) and the mouse, uses the clipboard,
// picks completions from a popup fed by each document's completion
// dictionary, and in multi-document mode switches and closes documents by
// their tabs. With SimpleContextualMenu the control offers a document menu
// of its own; otherwise the host builds the context menu.
//
// Keys arrive as the framework's key text (ravik::Keyboard::KeyText): the
// character typed, or a control character for Backspace (8), Tab (9),
// Return (13), Escape (27), the arrows (28 to 31), Home (1), End (4), Page Up
// (11), Page Down (12) and Delete (127); Command
// (Ctrl) and Shift are read from ravik::Keyboard when the key is handled.
//
// Lines, columns and the scrollbars' values count from 0. Text is drawn at
// the measured widths of the code font (a monospaced "Courier" at 14 pixels),
// never by counting character cells.
class Ctrl_CodeFinal : public ravik::DesktopContainer {
public:
    // The design size; a host's instance sizes the control afterwards and the
    // children follow their locked edges.
    static constexpr int DesignWidth = 1352;
    static constexpr int DesignHeight = 966;

    Ctrl_CodeFinal();
    ~Ctrl_CodeFinal() override;

    // Settings, fixed by the host before the control opens.
    bool MultiFile = false;
    // Undo snapshots a document keeps; a negative depth keeps all.
    std::int64_t HistoryDepth = 200;
    // Blanks that one tab stands for.
    std::int64_t TabulatorLength = 5;
    // Switches on the typing aids.
    bool FormatHelper = true;
    ravik::Color SelectionColor{0xB4D5FE};
    ravik::Color CompleteBoxColor{0x909090};
    ravik::Color StringColor{0xF38701};
    ravik::Color CommentColor{0xD3D3D3};
    ravik::Color KeywordColor{0xF6CEFC};
    ravik::Color VarColor{0x00FF00};
    ravik::Color NumberColor{0x0000FF};
    ravik::Color ErrorColor{0xFF0000};
    // The recovery folder; none: no recovery files.
    std::shared_ptr<ravik::FolderItem> TempFolder;
    // The control's own document menu instead of the host's.
    bool SimpleContextualMenu = false;
    // The own document menu offers "New".
    bool AllowNew = true;

    // The document shown and edited; none between documents.
    std::shared_ptr<CEditData> currentEdit;

    // The open documents by key in multi-document mode, in tab order; none
    // in single-document mode.
    std::shared_ptr<ravik::Dictionary> multiDictionary;
    // The tab bar's extents of each key; made when the control opens in
    // multi-document mode.
    std::shared_ptr<ravik::Dictionary> navHelper;
    // Tabs scrolled out at the left of the tab bar.
    std::int64_t navOffset = 0;

    // View state. The control keeps it; hosts read it at most.
    // The off-screen view, of the text canvas's size at the opening or the
    // last Cmd_Resizing.
    std::shared_ptr<ravik::Picture> imgNext;
    // The view shows script in colours.
    bool iscode = true;
    // The blanks a tab is shown as.
    QString tabHelper;
    // The width of "x" in the code font, whole pixels. Positions are never
    // worked out from it: every width is measured.
    std::int64_t charWidth = 0;
    // The last line the last paint showed.
    std::int64_t bottomLine = 99999999;
    // True while the blinking cursor is not painted.
    bool cursorOn = true;
    // Ticks since the last typed edit; -1 while no undo snapshot is due.
    std::int64_t historyTimeCounter = -1;
    // Ticks since the current document last changed in any way; -1 while its
    // recovery file holds its state. The file is written at the same pause
    // as an undo snapshot would be, also while a selection holds that back.
    std::int64_t recoveryTimeCounter = -1;
    // The last pointer position a press or a drag on the text handled.
    std::int64_t xMouseDown = -1;
    std::int64_t yMouseDown = -1;
    // The completion popup: -2 switched off by Escape, -1 closed, 0 a new
    // lookup is due, n > 0 open with entry n highlighted.
    std::int64_t autoBoxStatus = -1;
    // The entries the popup lists: the key (Left) and value (Right) of each.
    std::vector<ravik::Pair> autoBoxResult;
    // The member path left of the cursor that the popup completes.
    QString autoBoxSValue;

    // The child controls.
    ravik::Timer& EditorTimer() { return editorTimer_; }
    std::shared_ptr<ravik::DesktopCanvas> const& CnvText() const { return cnvText_; }
    std::shared_ptr<ravik::DesktopRectangle> const& RectAutoComp() const { return rectAutoComp_; }
    std::shared_ptr<ravik::DesktopListBox> const& LbAutoComp() const { return lbAutoComp_; }
    std::shared_ptr<ravik::DesktopScrollbar> const& ScrY() const { return scrY_; }
    std::shared_ptr<ravik::DesktopScrollbar> const& ScrX() const { return scrX_; }
    std::shared_ptr<ravik::DesktopButton> const& ButPrev() const { return butPrev_; }
    std::shared_ptr<ravik::DesktopButton> const& ButNext() const { return butNext_; }
    std::shared_ptr<ravik::DesktopCanvas> const& CnvNavigator() const { return cnvNavigator_; }
    std::shared_ptr<ravik::DesktopListBox> const& LBErrors() const { return lbErrors_; }

    // Handlers of the children's and the container's events.
    void EditorTimer_Action();
    void CnvText_MouseUp(std::int64_t x, std::int64_t y);
    // True when the press landed in the text, which asks for its drags and
    // its release.
    bool CnvText_MouseDown(std::int64_t x, std::int64_t y);
    void CnvText_MouseDrag(std::int64_t x, std::int64_t y);
    void CnvText_DoublePressed(std::int64_t x, std::int64_t y);
    bool LbAutoComp_PaintCellBackground(ravik::Graphics& g, int row, int column);
    bool LbAutoComp_KeyDown(QString const& key);
    void LbAutoComp_FocusLost();
    void LbAutoComp_DoublePressed();
    void ScrY_ValueChanged();
    void ScrX_ValueChanged();
    void ButPrev_Pressed();
    void ButNext_Pressed();
    void CnvNavigator_Paint(ravik::Graphics& g);
    bool CnvNavigator_MouseDown(std::int64_t x, std::int64_t y);
    void LBErrors_SelectionChanged();
    bool Event_KeyDown(QString const& key);
    bool Event_ConstructContextualMenu(ravik::DesktopMenuItem& base, std::int64_t x, std::int64_t y);
    bool Event_ContextualMenuItemSelected(ravik::DesktopMenuItem& item);
    void Event_Resizing();
    bool Event_MouseWheel(int x, int y, int deltaX, int deltaY);
    void Event_DropObject(ravik::DragItem& item);

    // The key handler: every key the control gets while it has the focus,
    // as its key text; true when handled, which every key is.
    bool Ev_KeyDown(QString const& key);
    // Moves the cursor, or with Shift an end of the selection, or the
    // popup's highlighted entry, by an arrow key's code (28 to 31); true when
    // the whole view must be repainted.
    bool arrowKeys(std::int64_t code);
    // The cursor keys other than the arrows. Each moves the caret, or with
    // Shift the caret's end of the selection as the arrows do, closes the
    // completion popup, keeps the caret in view and repaints.
    enum class CaretMove { LineStart, LineEnd, PageUp, PageDown, DocumentStart, DocumentEnd, WordLeft, WordRight };
    void moveCaret(CaretMove move);

    // Repaints the visible part of the current document; the argument is
    // not used (callers pass -1).
    void drawText(std::int64_t line);

    // Documents. A key argument names the document filed under it, one
    // leading ":" dropped; the empty key names the current document.
    void Cmd_New(std::shared_ptr<ravik::Dictionary> const& dict, QString const& name, QString const& text);
    void Cmd_Open(QString const& path, QString const& text, std::shared_ptr<ravik::Dictionary> const& autoDict,
                  bool isCode, bool replaceText);
    void Cmd_Cut();
    void Cmd_Copy();
    void Cmd_Paste();
    void Cmd_Close(QString const& path);
    QString GetCurrentCode(QString const& path) const;
    QString GetCurrentText(QString const& path) const;
    void SetCurrentText(QString const& text);
    void SetSaved(bool saved, QString const& path);
    bool isOpen(QString const& path) const;
    bool isChanged(QString const& path) const;

    // Fills the error list from the compiler's error text for the document
    // of that key; the empty text hides the list.
    void setErrors(QString const& errorText, QString const& path);
    void Cmd_SetErrorBox(bool visible);

    // Brings the view to the text canvas's size and repaints.
    void Cmd_Resizing();

    // The completion dictionary of the document of that key; none when it
    // has none or there is no such document.
    std::shared_ptr<ravik::Dictionary> getAutoDict(QString const& path) const;
    // Gives the document of that key that very dictionary (none: no
    // completion); nothing happens when there is no such document.
    void setAutoDict(QString const& path, std::shared_ptr<ravik::Dictionary> const& dict);
    // A completion dictionary of an engine value tree in its framework form
    // (none gives no entries from the walk): nested maps become nested
    // dictionaries, functions and callable texts their key followed by the
    // parameter list, everything else its plain key; with withKeywords the
    // editor's twenty keyword templates follow at the top level.
    static std::shared_ptr<ravik::Dictionary> CreateAutoDict(std::shared_ptr<ravik::Dictionary> const& tree,
                                                             bool withKeywords);

    // The control's own events for its host. With no handler, Data_Close
    // answers 0 and Data_Store false.
    // The host stores the document; true when it did.
    ravik::Event<bool(std::shared_ptr<CEditData>)> Data_Store;
    // A document with unsaved changes is about to be closed or replaced: 0
    // keeps it, 2 stores it through Data_Store first, any other answer drops
    // the changes.
    ravik::Event<std::int64_t(std::shared_ptr<CEditData>)> Data_Close;
    // A document came back from its recovery file.
    ravik::Event<void(std::shared_ptr<CEditData>)> Data_Reload;
    ravik::Event<QString(std::shared_ptr<CEditData>)> Data_Build;
    ravik::Event<void(std::shared_ptr<CEditData>)> Data_New;
    ravik::Event<void(std::shared_ptr<CEditData>)> Data_Open;
    // (Opening, the first of all when the control opens, is the container's.)
    ravik::Event<bool(ravik::DesktopMenuItem& base, int x, int y)> ConstructContextualMenu;
    ravik::Event<bool(ravik::DesktopMenuItem& item)> ContextualMenuItemSelected;
    // The user clicked the close mark of the tab of that key; true keeps the
    // tab open.
    ravik::Event<bool(QString const& key)> Data_Closing;

protected:
    void open() override;
    void sizeChanged(QSize oldSize) override;

private:
    void createChildren();
    void Event_Opening();
    // Opens the documents found in the recovery folder.
    void restoreDocuments();

    // The document a key names: the current one for the empty key, else the
    // one filed under the key without its leading ":"; none when there is
    // no such document.
    std::shared_ptr<CEditData> documentOf(QString const& path) const;
    std::shared_ptr<CEditData> filed(QString const& key) const;
    // The key, or the key followed by "_" and the first number that makes it
    // a key no open document has.
    QString uniqueKey(QString const& key) const;
    // Asks the host before a document with unsaved changes is dropped; false
    // when it stays.
    bool mayDrop(std::shared_ptr<CEditData> const& document);
    // The document becomes current; a recovery file still due for the one
    // that was current is written first.
    void makeCurrent(std::shared_ptr<CEditData> document);
    // The recovery file of a new document of that key; none without a
    // recovery folder.
    std::shared_ptr<ravik::FolderItem> recoveryFileFor(QString const& key) const;
    // The document is closed: its recovery file goes and it writes no more.
    void dropRecoveryFile(CEditData& document);
    // Records an undo snapshot of the current document.
    void recordSnapshot(std::int64_t depth);
    // The current document changed otherwise than by a recorded snapshot.
    void textChanged() { recoveryTimeCounter = 0; }
    void storeRecovery();

    void drawCodeText(QString const& line, std::int64_t y, std::int64_t index);
    // A shown line cut into its coloured pieces, each with its text and the
    // measured width of the line before it (pieces of blanks, which show
    // nothing, left out), and the whole line's width.
    struct LineLayout {
        struct Run {
            QString text;
            double start = 0;
            SyntaxHighlight::PieceKind kind = SyntaxHighlight::PieceKind::Error;
        };
        std::vector<Run> runs;
        double width = 0;
    };
    // The layout of a shown line, kept from one paint to the next while the
    // line stays as it is.
    LineLayout const& layoutOf(QString const& shown);
    void drawCursor();
    // Fills, places and shows the completion popup for autoBoxSValue.
    void drawAutoComp();
    // Inserts the popup's entry of that row.
    void autoComplete(std::int64_t row);

    // The key handler's steps. The jumps answer whether they took the Tab;
    // the field jump takes it whenever a field is selected.
    void followCursorSideways();
    void commandShortcut(char16_t code);
    void toggleComment();
    bool fieldJump();
    bool parameterJump();
    void insertBlock();
    // Tab and Shift+Tab on the lines of the selection (or, for Shift+Tab,
    // the cursor's line): one tab in front of each, or one tab or up to
    // TabulatorLength blanks taken from each; a last line that the selection
    // only reaches at its start is left alone. Recorded as one undo step.
    void indentLines(bool outdent);
    // After a key has moved the caret: the ends of a selection in order
    // (swapped, with selBackwards flipped, when the moved end passed the
    // other), an empty selection dropped and then the cursor painted.
    void tidyKeySelection();
    // The rows of lines the view shows, the last one cut by the bottom edge
    // included.
    std::int64_t visibleRows() const;
    // Scrolls the least that brings the line into view.
    void scrollLineIntoView(std::int64_t line);
    // The horizontal follow of Ev_KeyDown for a point other than the cursor.
    void followSideways(std::int64_t line, std::int64_t position);
    // The completion state, the repaint and the vertical follow after an
    // edit; resetsHistoryCount starts the count to the next undo snapshot.
    void afterEdit(bool resetsHistoryCount);
    void followCursorDownwards();
    // The line and position under a point of the text canvas; limited when
    // the point lay right of the line's end and was pulled back to it.
    struct TextPoint {
        std::int64_t line = 0;
        std::int64_t position = 0;
        bool limited = false;
    };
    TextPoint hitTest(std::int64_t x, std::int64_t y) const;
    // Closes the tab of that key after asking the host; switchPending is
    // set when the closed tab was current and no tab lies left of it, so that
    // the next tab drawn takes over.
    void closeTab(QString const& key, std::shared_ptr<CEditData> const& previous, bool& switchPending);
    void switchToTab(std::shared_ptr<CEditData> document);
    // A line as shown: every tab replaced by tabHelper.
    QString shownText(QString const& line) const;
    // The part of a shown text right of the horizontal scroll.
    QString visiblePart(QString const& shown) const;
    ravik::Color pieceColor(int kind) const;

    // Writes the documents' recovery files off the user-interface thread;
    // made when the control opens with a recovery folder.
    std::shared_ptr<RecoveryFileWriter> recoveryWriter_;

    // The closers the typing aids put in, which typing steps over.
    AutoClosers autoClosers_;

    // The layouts of the lines of the paint going on and of the one before.
    QHash<QString, LineLayout> layouts_;
    QHash<QString, LineLayout> previousLayouts_;

    ravik::Timer editorTimer_;
    std::shared_ptr<ravik::DesktopCanvas> cnvText_;
    std::shared_ptr<ravik::DesktopRectangle> rectAutoComp_;
    std::shared_ptr<ravik::DesktopListBox> lbAutoComp_;
    std::shared_ptr<ravik::DesktopScrollbar> scrY_;
    std::shared_ptr<ravik::DesktopScrollbar> scrX_;
    std::shared_ptr<ravik::DesktopButton> butPrev_;
    std::shared_ptr<ravik::DesktopButton> butNext_;
    std::shared_ptr<ravik::DesktopCanvas> cnvNavigator_;
    std::shared_ptr<ravik::DesktopListBox> lbErrors_;
};
