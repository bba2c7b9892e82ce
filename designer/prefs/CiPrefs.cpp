#include "designer/prefs/CiPrefs.h"

#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/core/Array.h"
#include "ravik/ui/DesktopComboBox.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/Picture.h"

#include <QUrl>
#include <QWidget>

using ravik::Dictionary;
using ravik::Variant;

namespace {

std::shared_ptr<Dictionary> entryOfType(QString const& type)
{
    auto entry = std::make_shared<Dictionary>();
    entry->Value(QStringLiteral("Type"), type);
    return entry;
}

// An entry of a field: "Type", then the key of its value.
std::shared_ptr<Dictionary> fieldEntry(QString const& type, QString const& propertyName)
{
    auto entry = entryOfType(type);
    entry->Value(QStringLiteral("propertyName"), propertyName);
    return entry;
}

std::shared_ptr<Dictionary> childMap(Dictionary& parent, QString const& name)
{
    if (parent.HasKey(name))
        return parent.Value(name).ObjectValue<Dictionary>();
    return std::make_shared<Dictionary>();
}

} // namespace

CiPrefs::CiPrefs(std::shared_ptr<ravik::FolderItem> file, bool isSecure, QString key)
    : CPrefs(std::move(file), isSecure, std::move(key))
{
}

CiPrefs::CiPrefs(QString const& fileName, bool isSecure, QString key)
    : CPrefs(fileName, isSecure, std::move(key))
{
}

void CiPrefs::addEntry(QString const& module, QString const& group, bool isLabel, QString const& propertyName,
                       std::shared_ptr<Dictionary> const& entry)
{
    std::shared_ptr<Dictionary> const moduleMap = childMap(*dictModules, module);
    std::shared_ptr<Dictionary> const groupMap = childMap(*moduleMap, group);
    QString const entryKey = isLabel ? QString::number(groupMap->KeyCount()) : propertyName;
    groupMap->Value(entryKey, Variant(entry));
    moduleMap->Value(group, Variant(groupMap));
    dictModules->Value(module, Variant(moduleMap));
}

void CiPrefs::Module_AddLabel(QString const& module, QString const& group, QString const& title)
{
    auto entry = entryOfType(QStringLiteral("DesktopLabel"));
    entry->Value(QStringLiteral("Title"), title);
    addEntry(module, group, true, {}, entry);
}

void CiPrefs::Module_AddTextField(QString const& module, QString const& group, QString const& propertyName)
{
    auto entry = fieldEntry(QStringLiteral("TextField"), propertyName);
    addEntry(module, group, false, propertyName, entry);
}

void CiPrefs::Module_AddCheckBox(QString const& module, QString const& group, QString const& propertyName,
                                 QString const& title)
{
    auto entry = fieldEntry(QStringLiteral("CheckBox"), propertyName);
    entry->Value(QStringLiteral("Title"), title);
    addEntry(module, group, false, propertyName, entry);
}

void CiPrefs::Module_AddPopupMenu(QString const& module, QString const& group, QString const& propertyName,
                                  std::shared_ptr<Dictionary> const& options)
{
    auto entry = fieldEntry(QStringLiteral("DesktopPopUpMenu"), propertyName);
    entry->Value(QStringLiteral("Options"), Variant(options));
    addEntry(module, group, false, propertyName, entry);
}

void CiPrefs::Module_AddTextFieldPassword(QString const& module, QString const& group, QString const& propertyName)
{
    auto entry = fieldEntry(QStringLiteral("TextFieldPassword"), propertyName);
    addEntry(module, group, false, propertyName, entry);
}

void CiPrefs::Module_AddFileSelect(QString const& module, QString const& group, QString const& propertyName,
                                   QString const& filter)
{
    auto entry = fieldEntry(QStringLiteral("TextField"), propertyName);
    entry->Value(QStringLiteral("Filter"), filter);
    addEntry(module, group, false, propertyName, entry);
}

void CiPrefs::Module_SetPicture(QString const& module, std::shared_ptr<ravik::Picture> const& picture)
{
    dictModulePictures->Value(module, Variant(picture));
}

void CiPrefs::Module_SetCheck(QString const& propertyName, FieldCheck check)
{
    for (auto& [key, existing] : checks_) {
        if (ravik::same(key, propertyName)) {
            existing = std::move(check);
            return;
        }
    }
    checks_.emplace_back(propertyName, std::move(check));
}

QString CiPrefs::CheckField(QString const& propertyName, QString const& value) const
{
    for (auto const& [key, check] : checks_) {
        if (ravik::same(key, propertyName))
            return check(value);
    }
    return {};
}

void CiPrefs::Module_SetDefault(QString const& propertyName, QString const& value)
{
    for (auto& [key, existing] : defaults_) {
        if (ravik::same(key, propertyName)) {
            existing = value;
            return;
        }
    }
    defaults_.emplace_back(propertyName, value);
}

QString CiPrefs::FieldDefault(QString const& propertyName) const
{
    for (auto const& [key, value] : defaults_) {
        if (ravik::same(key, propertyName))
            return value;
    }
    return {};
}

ravik::Color CiPrefs::GetColor(QString const& name, ravik::Color defaultValue)
{
    if (!dictPrefs->HasKey(name))
        return defaultValue;
    return dictPrefs->Value(name).ColorValue();
}

void CiPrefs::SetColor(QString const& name, ravik::Color value)
{
    dictPrefs->Value(name, value);
}

std::shared_ptr<Dictionary> CiPrefs::recordOf(QString const& name, QString const& kind)
{
    if (!dictPrefs->HasKey(name))
        return nullptr;
    Variant const stored = dictPrefs->Value(name);
    if (!stored.IsA<Dictionary>())
        return nullptr;
    auto record = stored.ObjectValue<Dictionary>();
    if (!record->HasKey(QStringLiteral("Type")) || !ravik::same(record->Value(QStringLiteral("Type")).StringValue(), kind))
        return nullptr;
    return record;
}

namespace {

// "Type", the rows under their decimal indices as "List", then "ListIndex".
template <class Rows>
std::shared_ptr<Dictionary> rowsRecord(QString const& kind, Rows const& rows)
{
    auto record = std::make_shared<Dictionary>();
    record->Value(QStringLiteral("Type"), kind);
    auto list = std::make_shared<Dictionary>();
    for (int i = 0; i < rows.RowCount(); ++i)
        list->Value(QString::number(i), rows.RowTextAt(i));
    record->Value(QStringLiteral("List"), Variant(list));
    record->Value(QStringLiteral("ListIndex"), std::int64_t(rows.SelectedRowIndex()));
    return record;
}

template <class Rows>
void restoreRows(Dictionary const& record, Rows& rows)
{
    auto const list = record.Value(QStringLiteral("List")).ObjectValue<Dictionary>();
    if (!list)
        throw ravik::NilObjectException(QStringLiteral("List"));
    rows.RemoveAllRows();
    for (qsizetype i = 0; i < list->KeyCount(); ++i)
        rows.AddRow(list->Value(list->Key(i)).StringValue());
    int const index = int(record.Value(QStringLiteral("ListIndex")).Int64Value());
    // An index outside the restored rows selects nothing.
    rows.SelectedRowIndex(index >= 0 && index < rows.RowCount() ? index : -1);
}

} // namespace

void CiPrefs::SetListBox(QString const& name, ravik::DesktopListBox& box)
{
    auto record = std::make_shared<Dictionary>();
    record->Value(QStringLiteral("Type"), QStringLiteral("ListBox"));
    record->Value(QStringLiteral("ListCount"), std::int64_t(box.RowCount()));
    record->Value(QStringLiteral("ColumnCount"), std::int64_t(box.ColumnCount()));
    record->Value(QStringLiteral("ColumnWidths"), box.ColumnWidths());
    auto rows = std::make_shared<Dictionary>();
    for (int i = 0; i < box.RowCount(); ++i) {
        auto cells = std::make_shared<Dictionary>();
        for (int j = 0; j < box.ColumnCount(); ++j)
            cells->Value(QString::number(j), box.CellTextAt(i, j));
        rows->Value(QString::number(i), Variant(cells));
    }
    record->Value(QStringLiteral("Rows"), Variant(rows));
    auto headings = std::make_shared<Dictionary>();
    for (int j = 0; j < box.ColumnCount(); ++j)
        headings->Value(QString::number(j), box.HeaderAt(j));
    record->Value(QStringLiteral("Headings"), Variant(headings));
    auto selected = std::make_shared<ravik::Array>(int(Variant(std::int64_t(0)).Type()));
    for (int i = 0; i < box.RowCount(); ++i) {
        if (box.RowSelectedAt(i))
            selected->Add(std::int64_t(i));
    }
    record->Value(QStringLiteral("Selected"), Variant(selected));
    dictPrefs->Value(name, Variant(record));
}

void CiPrefs::GetListBox(QString const& name, ravik::DesktopListBox& box)
{
    auto record = recordOf(name, QStringLiteral("ListBox"));
    if (!record)
        return;
    box.ColumnCount(int(record->Value(QStringLiteral("ColumnCount")).Int64Value()));
    box.ColumnWidths(record->Value(QStringLiteral("ColumnWidths")).StringValue());
    auto const rows = record->Value(QStringLiteral("Rows")).ObjectValue<Dictionary>();
    if (!rows)
        throw ravik::NilObjectException(QStringLiteral("Rows"));
    box.RemoveAllRows();
    for (qsizetype i = 0; i < rows->KeyCount(); ++i) {
        auto const cells = rows->Value(rows->Key(i)).ObjectValue<Dictionary>();
        if (!cells)
            throw ravik::NilObjectException(QStringLiteral("Rows"));
        QStringList texts;
        for (qsizetype j = 0; j < cells->KeyCount(); ++j)
            texts << cells->Value(cells->Key(j)).StringValue();
        box.AddRow(texts);
    }
    auto const headings = record->Value(QStringLiteral("Headings")).ObjectValue<Dictionary>();
    if (!headings)
        throw ravik::NilObjectException(QStringLiteral("Headings"));
    for (qsizetype j = 0; j < headings->KeyCount(); ++j)
        box.HeaderAt(int(j), headings->Value(headings->Key(j)).StringValue());
    if (record->HasKey(QStringLiteral("Selected"))) {
        auto const selected = record->Value(QStringLiteral("Selected")).ArrayValue();
        if (!selected)
            throw ravik::TypeMismatchException(QStringLiteral("Selected"));
        for (qsizetype i = 0; i < selected->Count(); ++i) {
            int const row = int(selected->At(i).Int64Value());
            if (row >= 0 && row < box.RowCount())
                box.RowSelectedAt(row, true);
        }
    }
}

void CiPrefs::SetPopupMenu(QString const& name, ravik::DesktopPopupMenu& menu)
{
    dictPrefs->Value(name, Variant(rowsRecord(QStringLiteral("DesktopPopUpMenu"), menu)));
}

void CiPrefs::GetPopupMenu(QString const& name, ravik::DesktopPopupMenu& menu)
{
    if (auto record = recordOf(name, QStringLiteral("DesktopPopUpMenu")))
        restoreRows(*record, menu);
}

void CiPrefs::SetComboBox(QString const& name, ravik::DesktopComboBox& box)
{
    dictPrefs->Value(name, Variant(rowsRecord(QStringLiteral("ComboBox"), box)));
}

void CiPrefs::GetComboBox(QString const& name, ravik::DesktopComboBox& box)
{
    if (auto record = recordOf(name, QStringLiteral("ComboBox")))
        restoreRows(*record, box);
}

void CiPrefs::SetWindow(QString const& name, ravik::DesktopWindow& window)
{
    auto record = std::make_shared<Dictionary>();
    record->Value(QStringLiteral("Type"), QStringLiteral("DesktopWindow"));
    record->Value(QStringLiteral("Left"), std::int64_t(window.Left()));
    record->Value(QStringLiteral("Top"), std::int64_t(window.Top()));
    record->Value(QStringLiteral("Width"), std::int64_t(window.Width()));
    record->Value(QStringLiteral("Height"), std::int64_t(window.Height()));
    record->Value(QStringLiteral("FullScreen"), window.widget() && window.widget()->isFullScreen());
    dictPrefs->Value(name, Variant(record));
}

void CiPrefs::GetWindow(QString const& name, ravik::DesktopWindow& window)
{
    auto record = recordOf(name, QStringLiteral("DesktopWindow"));
    if (!record)
        return;
    window.Left(int(record->Value(QStringLiteral("Left")).Int64Value()));
    window.Top(int(record->Value(QStringLiteral("Top")).Int64Value()));
    window.Width(int(record->Value(QStringLiteral("Width")).Int64Value()));
    window.Height(int(record->Value(QStringLiteral("Height")).Int64Value()));
    bool const fullScreen = record->Value(QStringLiteral("FullScreen")).BooleanValue();
    if (QWidget* w = window.widget()) {
        if (fullScreen)
            w->showFullScreen();
        else if (w->isFullScreen())
            w->showNormal();
    }
}

void registerApplicationPreferences(CiPrefs& prefs)
{
    prefs.Module_AddCheckBox("Behavior", "Designer", "showRestarts", "Show restart count in device icon");
    prefs.Module_AddCheckBox("Behavior", "Windows", "winLog_autoOpen", "Auto open log window");
    prefs.Module_AddCheckBox("Behavior", "Windows", "winRecorder_autoOpen", "Auto open recorder window");
    prefs.Module_AddCheckBox("Behavior", "Login", "autoLogin", "Auto login");
    prefs.Module_AddCheckBox("Logs", "API", "fldLogsAPI", "Enable API Log");
    prefs.Module_AddCheckBox("Logs", "Application", "fldLogsApp", "Enable Application Log");
    prefs.Module_AddCheckBox("Logs", "Serial", "fldLogsSerial", "Enable Serial Log");
    prefs.Module_AddCheckBox("Driver", "General", "driverScan", "Scan drivers in background");
    prefs.Module_AddLabel("Driver", "GPS", "GoogleAPIKey");
    prefs.Module_AddTextField("Driver", "GPS", "GoogleAPIKey");
    prefs.Module_AddLabel("System", "OTA", "Speed");
    prefs.Module_AddTextField("System", "OTA", "OTASpeed");
    prefs.Module_SetDefault("OTASpeed", "4096");
    prefs.Module_SetCheck("OTASpeed", [](QString const& value) -> QString {
        bool ok = false;
        qlonglong const speed = value.trimmed().toLongLong(&ok);
        if (ok && speed > 0)
            return {};
        return QStringLiteral("Speed must be a whole number greater than 0; \"%1\" was not stored.").arg(value);
    });
    // The address the Help menu's pages are found under.
    prefs.Module_AddLabel("System", "Help", "Help site");
    prefs.Module_AddTextField("System", "Help", "HelpSite");
    // The help window loads only https pages (and local files).
    prefs.Module_SetCheck("HelpSite", [](QString const& value) -> QString {
        QUrl const url(value.trimmed(), QUrl::StrictMode);
        bool const secure = url.scheme() == QLatin1String("https");
        if (value.isEmpty() || (url.isValid() && secure && !url.host().isEmpty()))
            return {};
        return QStringLiteral("The help site must be an https address; \"%1\" was not stored.").arg(value);
    });
}
