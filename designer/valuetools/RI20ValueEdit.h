#pragma once

#include "ravik/core/Event.h"
#include "ravik/ui/DesktopContainer.h"

#include <QString>

#include <memory>

class Ctrl_CodeFinal;
class RecoveredDocument;

namespace qv2core::RI20 {
class Value;
}
namespace RI20 = qv2core::RI20;

namespace ravik {
class DesktopListBox;
class DesktopMenuItem;
class Graphics;
class Timer;
} // namespace ravik

// The value tree editor: an embeddable control that lists the elements
// below one element of an engine value tree (by default the engine's global
// tree) as an expandable list of names and values with a type icon per row,
// and edits them in place. Every change is written at once into the live
// tree; the editor keeps no copy of it and reads each row's element anew by
// the row's path whenever it needs it.
//
// Hosts embed an instance, call Init with a path in the global tree, follow
// SelectionChanged and read the selected row of LBEntries: column 0 the
// name, column 1 the value's text (a placeholder for long and script
// values, "***" for secret settings), the row tag the element's path.
//
// Rows are listed one level at a time, when a row is expanded. Looking
// never changes the tree: painting, listing and pressing read elements
// without creating them. A row whose key (or an ancestor's) does not
// survive the path format (see ValuePaths::keyFitsPath) is listed but
// read-only, since its path names another element.
class RI20ValueEdit : public ravik::DesktopContainer {
public:
    static constexpr int DesignWidth = 1042;
    static constexpr int DesignHeight = 338;

    RI20ValueEdit();
    ~RI20ValueEdit() override;

    // The value whose tree is shown; nil until Init.
    std::shared_ptr<RI20::Value> root;
    // The path within root of the element whose children form the first
    // level; after Init it begins with ":".
    QString rootPath;

    // The child controls.
    std::shared_ptr<ravik::DesktopListBox> LBEntries() const { return lbEntries_; }
    ravik::Timer& RefreshTimer() const { return *refreshTimer_; }
    std::shared_ptr<Ctrl_CodeFinal> codeEdit() const { return codeEdit_; }

    // Handlers of the children's events.
    void LBEntries_RowExpanded(int row);
    bool LBEntries_PaintCellBackground(ravik::Graphics& g, int row, int column);
    bool LBEntries_PaintCellText(ravik::Graphics& g, int row, int column, int x, int y);
    bool LBEntries_CellPressed(int row, int column, int x, int y);
    bool LBEntries_MouseWheel(int x, int y, int deltaX, int deltaY);
    void LBEntries_CellTextChanged(int row, int column);
    void LBEntries_CellFocusLost(int row, int column);
    void LBEntries_CellFocusReceived(int row, int column);
    bool LBEntries_ConstructContextualMenu(ravik::DesktopMenuItem& base, int x, int y);
    bool LBEntries_ContextualMenuItemSelected(ravik::DesktopMenuItem& item);
    void LBEntries_DoublePressed();
    void LBEntries_SelectionChanged();
    void RefreshTimer_Action();

    // Shows the tree: value nil for the engine's global tree, else that
    // value itself (not a copy). A path without a leading ":" gets one.
    virtual void Init(QString const& path, std::shared_ptr<RI20::Value> const& value);
    // Lists the children of the row's element beneath it; a negative row
    // lists the first level anew, every row collapsed.
    virtual void expand(int row);
    // Always true.
    virtual bool isGlobal() const;
    // No rows, no root, empty root path; the code editor closed, what it
    // held dropped (StoreTypedCode keeps it).
    virtual void Reset();

    // Stores what was typed into the code editor open over a value into
    // that value, as a press on a name does. True when nothing is left
    // unstored; false while the editor holds a script that does not compile
    // (it stays open and lists the errors).
    bool StoreTypedCode();
    // The path of the value the code editor is open over with changes not
    // stored; empty when there are none.
    QString UnstoredCodePath() const;

    // A new value of a type named as in the context menu (letter case
    // ignored): NIL, Boolean, Integer, Double, String, Map, Array (an empty
    // list), Code, Message; any other name gives an empty value.
    static std::shared_ptr<RI20::Value> ValByString(QString const& typeName);

    // The selection of the list changed (also to none).
    ravik::Event<void()> SelectionChanged;

protected:
    // The script editor keeps its recovery files in a folder named after
    // this control, made known before it opens.
    void open() override;

private:
    void createControls();
    void setRowProps(int row, QString const& path, std::shared_ptr<RI20::Value> const& value, bool parentIsConst,
                     bool addressable);

    // Rows and their elements.
    std::shared_ptr<RI20::Value> rootElement() const;
    // Whether the row's path leads back to its element: its key and the
    // keys of its ancestors survive the path format.
    bool rowAddressable(int row) const;
    // The row's element as it is now; nullptr when it is gone.
    std::shared_ptr<RI20::Value> rowValue(int row) const;
    QString rowPath(int row) const;
    // The nearest row above with a smaller depth; -1 for a first-level row.
    // The searches after an edit yield to the event loop on the way;
    // painting never does.
    int parentRowOf(int row, bool yielding = false) const;
    void listChildren(int row);
    // Fits the name column to the names listed, before they are painted
    // (the fit after a paint would show them cut for a moment first).
    void fitNameColumn();
    // Lists the children of the row anew (collapsed and expanded again);
    // the first level for a negative row.
    void relist(int row);
    // Whether the row holds a secret setting, shown as secretShown().
    bool rowIsSecret(int row) const;
    static QString secretShown();
    void storeAt(QString const& path, std::shared_ptr<RI20::Value> const& value);
    int rowWithPath(QString const& path) const;
    // The name column's width as set, and as the list shows it (a vertical
    // scroll bar may have taken its room from it).
    int firstColumnWidth() const;
    int shownFirstColumnWidth() const;
    // Lays the open code editor over the value column, exactly where the
    // values begin: no value peeks out beside it.
    void placeCodeEditor();

    // In-place editing.
    void storeLeftValueCell(int row, QString const& text);
    void renameRow(int row, QString const& newName);
    bool codeEditorOpen() const;
    void openCodeEditor(int row, QString const& text);
    // False when a script does not compile: the editor stays open.
    bool commitCodeEditor();
    void closeCodeEditor();
    // Text left unstored in the script editor by the last run comes back
    // over its value: once that value's row is listed, the editor opens
    // there with it; opening the editor on another value drops it, as it
    // drops any text not stored.
    void offerRecovered();
    // Whether the editor's document is such text for the value at editPath;
    // either way none is waiting afterwards.
    bool takeRecovered();

    // The context menu.
    void locateParent();
    // Whether entries may go into and out of parentItem: it is there, not
    // constant, and its path leads back to it.
    bool containerChangeable() const;
    // Whether the row is a container at the top of the engine's global tree
    // (var, home, ...).
    bool topLevelFolder(int row) const;
    // Whether the row's entry may be cut or deleted ("Cut", "Delete"): a
    // top-level folder only when the user says so.
    bool mayRemove(int row, QString const& command);

    std::shared_ptr<ravik::DesktopListBox> lbEntries_;
    std::unique_ptr<ravik::Timer> refreshTimer_;
    std::shared_ptr<Ctrl_CodeFinal> codeEdit_;

    int widthChange = -9999;
    int timerActive = 0;
    bool fromGlobal = true;
    QString editPath;
    // Unstored text the script editor brought back from the last run.
    std::unique_ptr<RecoveredDocument> recovered_;
    QString oldCellText;
    int parentRow = -1;
    std::shared_ptr<RI20::Value> parentItem;
    QString copyName;
    std::shared_ptr<RI20::Value> copyItem;
    int doubleRow = -1;
    // Whether the value cell being edited holds a secret: it started empty
    // and is stored only when left, and only when not empty.
    bool editingSecret_ = false;
};
