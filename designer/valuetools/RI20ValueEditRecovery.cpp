// The value editor's script editor across a crash: its recovery files, and
// the unstored text they bring back shown over the value it was written for.
#include "designer/valuetools/RI20ValueEdit.h"

#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/codeeditor/EditorRecoveryFolder.h"
#include "designer/codeeditor/RecoveredDocument.h"

void RI20ValueEdit::open()
{
    // The script editor opens with the other children and brings its
    // documents back then.
    codeEdit_->TempFolder = EditorRecoveryFolder::of(Name());
    DesktopContainer::open();
}

bool RI20ValueEdit::takeRecovered()
{
    bool const waiting = recovered_->shown() && QLatin1Char(':') + codeEdit_->currentEdit->path == editPath;
    recovered_->forget();
    return waiting;
}

void RI20ValueEdit::offerRecovered()
{
    if (!recovered_->shown() || codeEditorOpen())
        return;
    int const row = rowWithPath(QLatin1Char(':') + codeEdit_->currentEdit->path);
    if (row >= 0)
        openCodeEditor(row, QString());
}
