#pragma once

#include "ravik/core/FolderItem.h"
#include "ravik/ui/DesktopTextArea.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/DesktopWindow.h"

// Shows a plain text (a JSON document, a log) for reading and editing, with
// a search that highlights every occurrence. File > Open replaces the text
// with a file's, File > Save As writes it out. Closing leaves the current
// text in Globals_lib.dState, so a caller may use the window as a modal
// editor for a long value.
class winText : public ravik::DesktopWindow {
public:
    winText();

    // The shared window, made (and shown) when there is none.
    static std::shared_ptr<winText> Instance();

    // kind is used as the extension Save As suggests.
    void Init(QString const& title, QString const& text, QString const& kind);
    void Cmd_OpenText();
    void Cmd_SaveAs();
    void fldSearch_TextChanged();

    std::shared_ptr<ravik::DesktopTextArea> const& fldText() const { return fldText_; }
    std::shared_ptr<ravik::DesktopTextField> const& fldSearch() const { return fldSearch_; }

    QString fType;
    std::shared_ptr<ravik::FolderItem> pFile;

private:
    std::shared_ptr<ravik::DesktopTextArea> fldText_;
    std::shared_ptr<ravik::DesktopTextField> fldSearch_;
};
