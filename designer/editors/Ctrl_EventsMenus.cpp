// The Event page's two context menus (the event list's commands, the code
// editor's completion tree) and its answer to unsaved code.
#include "designer/editors/Ctrl_Events.h"

#include "designer/app/Commands.h"
#include "designer/catalogue/ValuePickers.h"
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/core/Function_Lib.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winAsk.h"
#include "designer/dialogs/winMsg.h"
#include "designer/valuetools/QVBrowser.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopMenuItem.h"

namespace {

void addItem(ravik::DesktopMenuItem& base, QString const& text)
{
    base.AddMenu(std::make_shared<ravik::DesktopMenuItem>(text));
}

} // namespace

bool Ctrl_Events::BoxEvents_ConstructContextualMenu(ravik::DesktopMenuItem& base)
{
    QString const separator = ravik::DesktopMenuItem::TextSeparator;
    addItem(base, QStringLiteral("New Event"));
    int const row = BoxEvents_->SelectedRowIndex();
    if (row < 0) {
        if (pasteCondition()) {
            addItem(base, separator);
            addItem(base, QStringLiteral("Paste Event"));
        }
        return true;
    }
    QString const path = BoxEvents_->RowTagAt(row).StringValue();
    std::shared_ptr<RI20::Value> const value = valueAt(path);
    if (!value || value->Type() != qv2core::V_MAP)
        return true;
    if (isHomePath(path)) {
        addItem(base, separator);
        addItem(base, QStringLiteral("Delete Folder"));
    }
    if (value->isA("RI20.QVEvent")) {
        addItem(base, separator);
        addItem(base, QStringLiteral("Copy Event"));
        addItem(base, QStringLiteral("Cut Event"));
        if (pasteCondition())
            addItem(base, QStringLiteral("Paste Event"));
        addItem(base, separator);
        addItem(base, QStringLiteral("Delete Event"));
        addItem(base, QStringLiteral("Rename Event"));
    }
    return true;
}

bool Ctrl_Events::BoxEvents_ContextualMenuItemSelected(ravik::DesktopMenuItem& item)
{
    QString const text = item.Text();
    if (ravik::same(text, QStringLiteral("New Event"))) {
        Cmd_EventNew();
    } else if (ravik::same(text, QStringLiteral("Copy Event"))) {
        Cmd_EventCopy();
    } else if (ravik::same(text, QStringLiteral("Cut Event"))) {
        Cmd_EventCut();
    } else if (ravik::same(text, QStringLiteral("Paste Event"))) {
        Cmd_EventPaste();
    } else if (ravik::same(text, QStringLiteral("Delete Event"))) {
        Cmd_EventDelete(true);
    } else if (ravik::same(text, QStringLiteral("Rename Event"))) {
        int const row = BoxEvents_->SelectedRowIndex();
        if (row < 0)
            return false;
        QString const oldName = BoxEvents_->CellTextAt(row, 0);
        ravik::DesktopWindow::Implicit<winAsk>()->Cmd_Ask(QStringLiteral("Event Name"),
                                                          QStringLiteral("Change the name of your event"), oldName);
        QString const answer = Globals_lib::dState;
        if (!answer.isEmpty())
            Cmd_EventRename(row, oldName, answer);
    } else if (ravik::same(text, QStringLiteral("Delete Folder"))) {
        QString const path = selectedTag();
        if (path.isEmpty())
            return false;
        QString const parent = Function_Lib::nthFieldDeleteLast(path, QStringLiteral("."));
        BoxEvents_->Cmd_DeleteFolder();
        BoxEvents_Show(parent);
    }
    return false;
}

bool Ctrl_Events::fldCode_ConstructContextualMenu(ravik::DesktopMenuItem& base)
{
    std::shared_ptr<CEditData> const document = fldCode_->currentEdit;
    if (document && document->AutoDict)
        Globals::DictionaryToContextual(base.shared_from_this(), document->AutoDict);
    return true;
}

bool Ctrl_Events::fldCode_ContextualMenuItemSelected(ravik::DesktopMenuItem& item)
{
    QString path;
    std::shared_ptr<ravik::DesktopMenuItem> current = item.shared_from_this();
    while (current) {
        std::shared_ptr<ravik::DesktopMenuItem> const parent = current->Tag().ObjectValue<ravik::DesktopMenuItem>();
        if (!parent)
            break;
        path = current->Text() + QLatin1Char('.') + path;
        current = parent;
    }
    path.chop(1);
    QStringList const parts = path.split(QLatin1Char('.'));
    if (parts.size() == 2 && parts.first() == QLatin1String("drv")) {
        if (isLocalDevice() || deviceName.isEmpty()) {
            // The local tree is live: the completion is built anew from it.
            if (fldCode_->currentEdit)
                fldCode_->currentEdit->mergeAutoDict(completionOf(true));
        } else {
            Commands::Cmd_RefreshDriver(deviceName, parts.at(1), self());
        }
        return true;
    }
    if (fldCode_->currentEdit && !path.isEmpty()) {
        fldCode_->currentEdit->insertText(path);
        fldCode_->drawText(-1);
    }
    return true;
}

std::int64_t Ctrl_Events::fldCode_Data_Close()
{
    ravik::DesktopWindow::Implicit<winMsg>()->Cmd_OKNoCancel(
        QStringLiteral("Save"), QStringLiteral("You have unsaved changes. Do you want to save this event in designer home?"));
    QString const answer = Globals_lib::dState;
    if (answer == QLatin1String("OK")) {
        Cmd_EventSave();
        return 0;
    }
    return answer == QLatin1String("No") ? 1 : 0;
}
