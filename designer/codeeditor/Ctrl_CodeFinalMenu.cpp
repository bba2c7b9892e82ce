// The editor control's context menu: handed to the host, or with
// SimpleContextualMenu the control's own menu of document commands (new,
// open, undo, redo, clipboard, save, save as, completion source, build).
#include "designer/codeeditor/Ctrl_CodeFinal.h"

#include "engine/host/RI20Classes.h"
#include "engine/host/pmain.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/Streams.h"
#include "ravik/core/TextCompare.h"
#include "ravik/host/QtHost.h"
#include "ravik/ui/Clipboard.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/Dialogs.h"

namespace {

std::shared_ptr<ravik::Dictionary> asMap(ravik::Variant const& value)
{
    return value.IsA<ravik::Dictionary>() ? value.ObjectValue<ravik::Dictionary>() : nullptr;
}

// The engine's global value tree in its framework form; none when there is
// no engine.
std::shared_ptr<ravik::Dictionary> globalTree()
{
    std::shared_ptr<qv2core::RI20::Value> const root = qv2core::RI20::GlobalData();
    if (!root)
        return nullptr;
    return asMap(ravik::QtHost::fromPlugin(root->Val()));
}

// The map of known devices (the global tree's "dev"); none when missing or
// no map.
std::shared_ptr<ravik::Dictionary> knownDevices()
{
    std::shared_ptr<qv2core::RI20::Value> const root = qv2core::RI20::GlobalData();
    if (!root || !root->Contains(rvk::Variant("dev")))
        return nullptr;
    return asMap(ravik::QtHost::fromPlugin(root->Subscript(rvk::Variant("dev"))->Val()));
}

std::shared_ptr<ravik::DesktopMenuItem> menuEntry(QString const& caption, bool enabled = true)
{
    auto item = std::make_shared<ravik::DesktopMenuItem>(caption);
    item->Enabled(enabled);
    return item;
}

} // namespace

bool Ctrl_CodeFinal::Event_ConstructContextualMenu(ravik::DesktopMenuItem& base, std::int64_t x, std::int64_t y)
{
    if (!SimpleContextualMenu)
        return ConstructContextualMenu.Raise(base, int(x), int(y));
    if (AllowNew)
        base.AddMenu(menuEntry(QStringLiteral("New")));
    base.AddMenu(menuEntry(QStringLiteral("Open File")));
    if (!currentEdit)
        return true;
    CEditData const& d = *currentEdit;
    base.AddMenu(menuEntry(QStringLiteral("Undo"), d.HistoryPosition > 0));
    base.AddMenu(menuEntry(QStringLiteral("Redo"), d.HistoryPosition < std::int64_t(d.History.size())));
    bool const selected = d.SelPosition != -1;
    base.AddMenu(menuEntry(QStringLiteral("Copy"), selected));
    base.AddMenu(menuEntry(QStringLiteral("Cut"), selected));
    base.AddMenu(menuEntry(QStringLiteral("Paste"), ravik::Clipboard().TextAvailable()));
    base.AddMenu(menuEntry(QStringLiteral("Save")));
    base.AddMenu(menuEntry(QStringLiteral("Save as")));
    std::shared_ptr<ravik::DesktopMenuItem> const devices = menuEntry(QStringLiteral("Select Device"));
    devices->AddMenu(menuEntry(QStringLiteral("Home")));
    if (std::shared_ptr<ravik::Dictionary> const known = knownDevices()) {
        for (ravik::Variant const& key : known->Keys())
            devices->AddMenu(menuEntry(key.StringValue()));
    }
    base.AddMenu(devices);
    base.AddMenu(menuEntry(QStringLiteral("Build")));
    return false;
}

bool Ctrl_CodeFinal::Event_ContextualMenuItemSelected(ravik::DesktopMenuItem& item)
{
    if (!SimpleContextualMenu)
        return ContextualMenuItemSelected.Raise(item);
    QString const caption = item.Text();
    auto const is = [&caption](char const* text) { return ravik::same(caption, QLatin1String(text)); };
    if (is("New")) {
        Cmd_New(nullptr, QStringLiteral("Untitled"), QString());
    } else if (is("Open File")) {
        std::shared_ptr<ravik::FolderItem> const file = ravik::ShowOpenFileDialog(QString());
        if (file) {
            std::unique_ptr<ravik::TextInputStream> const input = ravik::TextInputStream::Open(file);
            QString const text = input->ReadAll();
            input->Close();
            Cmd_Open(file->NativePath(), text, nullptr, false, true);
        }
    } else if (!currentEdit) {
        // The other commands are offered only with a document open.
    } else if (is("Undo")) {
        currentEdit->undo();
        textChanged();
        drawText(-1);
    } else if (is("Redo")) {
        currentEdit->redo();
        textChanged();
        drawText(-1);
    } else if (is("Copy")) {
        Cmd_Copy();
    } else if (is("Cut")) {
        Cmd_Cut();
    } else if (is("Paste")) {
        Cmd_Paste();
    } else if (is("Save")) {
        if (!Data_Store.Raise(currentEdit))
            ravik::MessageBox(QStringLiteral("Saving failed"));
    } else if (is("Save as")) {
        std::shared_ptr<ravik::FolderItem> const file = ravik::ShowSaveFileDialog(QString(), QString());
        if (file) {
            // A new file takes the place of the chosen one whole, holding
            // exactly the document's text.
            std::unique_ptr<ravik::TextOutputStream> const output = ravik::TextOutputStream::Create(file, true);
            output->Write(currentEdit->getText());
            output->Close();
        }
    } else if (is("Build")) {
        Data_Build.Raise(currentEdit);
    } else {
        // "Home", or a device: the completion names of the whole tree, or of
        // the device filed under that key in "dev"; a device that is missing
        // or no map gives the keywords alone.
        std::shared_ptr<ravik::Dictionary> tree;
        if (is("Home")) {
            tree = globalTree();
        } else if (std::shared_ptr<ravik::Dictionary> const known = knownDevices()) {
            tree = asMap(known->Lookup(caption, ravik::Variant()));
        }
        currentEdit->AutoDict = CEditData::createAutoDict(tree, true);
        currentEdit->updateDictionary();
        currentEdit->isCode = true;
    }
    return true;
}
