#include "designer/codeeditor/RecoveredDocument.h"

#include "designer/codeeditor/Ctrl_CodeFinal.h"

RecoveredDocument::RecoveredDocument(Ctrl_CodeFinal& editor)
    : editor_(editor)
{
    editor.Data_Reload.AddHandler([this](std::shared_ptr<CEditData> document) {
        if (document->isChanged)
            document_ = document;
    });
}

bool RecoveredDocument::shown() const
{
    std::shared_ptr<CEditData> const document = document_.lock();
    return document && document == editor_.currentEdit && document->isChanged;
}
