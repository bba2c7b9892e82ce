#include "designer/monitor/winLog.h"

#include "designer/core/Globals.h"
#include "designer/core/PasswordMask.h"
#include "designer/core/UIHelpers.h"
#include "designer/dialogs/winText.h"
#include "designer/menus/MenuBars.h"
#include "designer/monitor/MonitorClock.h"
#include "designer/ui/SecondaryWindow.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopMenuItem.h"

#include <algorithm>

using ravik::Color;
using ravik::DesktopMenuItem;

namespace {

// What differs between the three tabs.
struct TabNames {
    char const* caption;
    char const* log;
    char const* filter;
    char const* search;
    char const* label;
    char const* fileKey;
    char const* snapshotTitle;
};

constexpr TabNames tabNames[] = {
    {"App", "fldAppLog", "fldAppFilter", "fldAppSearch", "Label2", "fldLogsApp", "App Log"},
    {"Serial", "fldSerialLog", "fldSerialFilter", "fldSerialSearch", "Label3", "fldLogsSerial", "Serial Log"},
    {"API", "fldAPILog", "fldAPIFilter", "fldAPISearch", "Label1", "fldLogsAPI", "API Log"},
};

std::shared_ptr<ravik::FolderItem> const& folderOf(winLog::Tab tab)
{
    switch (tab) {
    case winLog::TabApp:
        return Globals::folderLogsApp;
    case winLog::TabSerial:
        return Globals::folderLogsSerial;
    case winLog::TabAPI:
        break;
    }
    return Globals::folderLogsAPI;
}

QString const logAutoScrollingKey = winLog::WindowTitle + QStringLiteral("_AutoScrolling");

} // namespace

winLog::winLog()
{
    Layout();
    CreateControls();
    AddMenuHandlers();
    Opening.AddHandler([this] { Event_Opening(); });
    Closing.AddHandler([this] { Event_Closing(); });
}

void winLog::Layout()
{
    Title(WindowTitle);
    Type(Types::Document);
    Width(654);
    Height(343);
    MinimumWidth(300);
    MinimumHeight(150);
    MaximumWidth(32000);
    MaximumHeight(32000);
    Resizeable(true);
    HasCloseButton(true);
    HasMinimizeButton(true);
    HasMaximizeButton(true);
    HasFullScreenButton(false);
    Visible(false);
}

void winLog::CreateControls()
{
    _CreateControls0();
}

void winLog::_CreateControls0()
{
    tabPanel_ = NewControl<ravik::DesktopTabPanel>(QStringLiteral("TabPanel1"), 0, 2, 654, 343);
    tabPanel_->LockLeft(true);
    tabPanel_->LockTop(true);
    tabPanel_->LockRight(true);
    tabPanel_->LockBottom(true);
    for (Tab tab : {TabApp, TabSerial, TabAPI}) {
        tabPanel_->AddTab(QString::fromLatin1(tabNames[tab].caption));
        createTab(tab);
    }
}

void winLog::createTab(Tab tab)
{
    TabNames const& names = tabNames[tab];
    ravik::TabPanelPage& page = tabPanel_->Panel(tab);
    LogTab& parts = tabs_[size_t(tab)];
    // Places on the page count from the panel's corner, two pixels below
    // the window's.
    parts.log = page.NewControl<ravik::DesktopTextArea>(QString::fromLatin1(names.log), 0, 65, 654, 278);
    parts.log->LockLeft(true);
    parts.log->LockTop(true);
    parts.log->LockRight(true);
    parts.log->LockBottom(true);
    parts.log->FontName(QStringLiteral("Monaco"));
    parts.log->FontSize(10);
    parts.log->TextColor(Color::RGB(0, 0, 0));
    parts.log->BackgroundColor(Color::RGB(255, 255, 255));
    parts.log->HasVerticalScrollbar(true);
    parts.log->HasHorizontalScrollbar(false);
    parts.log->HasBorder(true);
    // Shown to be read, selected and copied: typing never changes a log.
    parts.log->ReadOnly(true);
    parts.log->AllowTabs(false);
    parts.log->ConstructContextualMenu.AddHandler([this, tab](ravik::DesktopTextArea&, DesktopMenuItem& base, int, int) {
        switch (tab) {
        case TabApp:
            return fldAppLog_ConstructContextualMenu(base);
        case TabSerial:
            return fldSerialLog_ConstructContextualMenu(base);
        case TabAPI:
            break;
        }
        return fldAPILog_ConstructContextualMenu(base);
    });
    parts.log->ContextualMenuItemSelected.AddHandler([this, tab](ravik::DesktopTextArea&, DesktopMenuItem& item) {
        switch (tab) {
        case TabApp:
            return fldAppLog_ContextualMenuItemSelected(item);
        case TabSerial:
            return fldSerialLog_ContextualMenuItemSelected(item);
        case TabAPI:
            break;
        }
        return fldAPILog_ContextualMenuItemSelected(item);
    });

    parts.label = page.NewControl<ravik::DesktopLabel>(QString::fromLatin1(names.label), 20, 34, 61, 20);
    parts.label->LockLeft(true);
    parts.label->LockTop(true);
    parts.label->Text(QStringLiteral("Log Filter"));
    parts.label->TextColor(Color::RGB(0, 0, 0));

    parts.filter = page.NewControl<ravik::DesktopComboBox>(QString::fromLatin1(names.filter), 84, 34, 140, 20);
    parts.filter->LockLeft(true);
    parts.filter->LockTop(true);

    parts.search = page.NewControl<ravik::DesktopSearchField>(QString::fromLatin1(names.search), 494, 34, 140, 22);
    parts.search->LockLeft(false);
    parts.search->LockTop(true);
    parts.search->LockRight(true);
    parts.search->TextChanged.AddHandler([this, tab](ravik::DesktopSearchField&) {
        switch (tab) {
        case TabApp:
            fldAppSearch_TextChanged();
            return;
        case TabSerial:
            fldSerialSearch_TextChanged();
            return;
        case TabAPI:
            break;
        }
        fldAPISearch_TextChanged();
    });
}

bool winLog::constructMenu(DesktopMenuItem& base)
{
    for (char const* text : {"Clear Log", "Snapshot", "Auto Scrolling"})
        base.AddMenu(std::make_shared<DesktopMenuItem>(QString::fromLatin1(text)));
    return true;
}

bool winLog::menuItemSelected(Tab tab, DesktopMenuItem& item)
{
    ravik::DesktopTextArea& area = *tabs_[size_t(tab)].log;
    if (ravik::same(item.Text(), QStringLiteral("Auto Scrolling"))) {
        autoScrolling = !autoScrolling;
    } else if (ravik::same(item.Text(), QStringLiteral("Clear Log"))) {
        area.Text(QString());
    } else if (ravik::same(item.Text(), QStringLiteral("Snapshot"))) {
        std::shared_ptr<winText> const snapshot = winText::Instance();
        snapshot->Width(600);
        snapshot->Height(500);
        snapshot->Init(QString::fromLatin1(tabNames[tab].snapshotTitle), area.Text(), QStringLiteral("txt"));
        snapshot->Show();
    }
    return true;
}

bool winLog::fldAppLog_ConstructContextualMenu(DesktopMenuItem& base)
{
    return constructMenu(base);
}

bool winLog::fldAppLog_ContextualMenuItemSelected(DesktopMenuItem& item)
{
    return menuItemSelected(TabApp, item);
}

bool winLog::fldSerialLog_ConstructContextualMenu(DesktopMenuItem& base)
{
    return constructMenu(base);
}

bool winLog::fldSerialLog_ContextualMenuItemSelected(DesktopMenuItem& item)
{
    return menuItemSelected(TabSerial, item);
}

bool winLog::fldAPILog_ConstructContextualMenu(DesktopMenuItem& base)
{
    return constructMenu(base);
}

bool winLog::fldAPILog_ContextualMenuItemSelected(DesktopMenuItem& item)
{
    return menuItemSelected(TabAPI, item);
}

void winLog::fldAPISearch_TextChanged()
{
    search(TabAPI);
}

void winLog::fldAppSearch_TextChanged()
{
    search(TabApp);
}

void winLog::fldSerialSearch_TextChanged()
{
    search(TabSerial);
}

void winLog::search(Tab tab)
{
    LogTab& parts = tabs_[size_t(tab)];
    ravik::DesktopTextArea& area = *parts.log;
    // The hits are marked through the selection; the user's own comes back,
    // so that no hit stays selected.
    int const start = area.SelectionStart();
    int const length = area.SelectionLength();
    TextAreaSearch(area, parts.search->Text());
    area.SelectionStart(start);
    area.SelectionLength(length);
}

void winLog::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
    AddMenuHandler(QStringLiteral("EditClearAll"), [this] { return _EditClearAll_Action(); });
}

void winLog::Event_Opening()
{
    tabPanel_->SelectedPanelIndex(TabAPI);
    if (Visible()) {
        if (auto item = ToolsLog())
            item->HasCheckMark(true);
    }
    if (SecondaryWindow::CanPlaceAccompanying(WindowTitle))
        PlaceWindow();
    int lines = DefaultLines;
    if (Globals::Prefs) {
        autoScrolling = Globals::Prefs->GetBoolean(logAutoScrollingKey, true);
        lines = int(Globals::Prefs->GetInteger(LinesKey, DefaultLines));
        fileSizeCap_ = Globals::Prefs->GetInteger(FileSizeCapKey, DailyLogFile::DefaultSizeCap);
    }
    lines = std::max(1, lines);
    for (LogTab& tab : tabs_) {
        tab.log->MaximumLineCount(lines);
        tab.log->MaximumCharacterCount(int(std::min<qint64>(qint64(lines) * LongestLine, MostCharacters)));
    }
}

void winLog::PlaceWindow()
{
    placement_ = SecondaryWindow::OpenAccompanying(*this, WindowTitle, 0);
}

void winLog::Event_Closing()
{
    SecondaryWindow::KeepAccompanyingPlace(*this, WindowTitle, placement_);
    if (Globals::Prefs)
        Globals::Prefs->SetBoolean(logAutoScrollingKey, autoScrolling);
    if (auto item = ToolsLog())
        item->HasCheckMark(false);
}

bool winLog::_FileClose_Action()
{
    Close();
    return false;
}

bool winLog::_EditClearAll_Action()
{
    int const selected = tabPanel_->SelectedPanelIndex();
    if (selected >= 0 && selected < int(tabs_.size()))
        tabs_[size_t(selected)].log->Text(QString());
    return true;
}

void winLog::Add_APILog(QString const& text)
{
    addEntry(TabAPI, text);
}

void winLog::Add_AppLog(QString const& text)
{
    addEntry(TabApp, text);
}

void winLog::Add_SerialLog(QString const& text)
{
    addEntry(TabSerial, text);
}

void winLog::scrollToEnd(ravik::DesktopTextArea& area)
{
    area.VerticalScrollPosition(area.LineNumber(area.TextLength()));
}

void winLog::append(ravik::DesktopTextArea& area, QString const& text)
{
    if (!text.isEmpty() && !text.startsWith(QLatin1Char('\n')) && area.LastLineLength() >= LongestLine)
        area.AddText(QStringLiteral("\n"));
    area.AddText(text);
}

void winLog::addEntry(Tab tab, QString const& text)
{
    LogTab& parts = tabs_[size_t(tab)];
    QString const entry = MaskUserDataPasswords(text);
    QString const filter = parts.filter->Text();
    if (!filter.isEmpty() && !entry.contains(filter, Qt::CaseInsensitive))
        return;
    if (filter.isEmpty()) {
        append(*parts.log, entry);
    } else {
        for (QStringView const line : QStringView(entry).split(QLatin1Char('\n'))) {
            if (line.contains(filter, Qt::CaseInsensitive))
                append(*parts.log, line.toString() + QLatin1Char('\n'));
        }
    }
    if (autoScrolling)
        scrollToEnd(*parts.log);
    QDateTime const moment = MonitorClock::Now();
    if (Globals::Prefs && Globals::Prefs->GetBoolean(QString::fromLatin1(tabNames[tab].fileKey), false))
        writeDailyFile(tab, moment, entry);
}

void winLog::writeDailyFile(Tab tab, QDateTime const& moment, QString const& text)
{
    LogTab& parts = tabs_[size_t(tab)];
    std::shared_ptr<ravik::FolderItem> const& folder = folderOf(tab);
    if (!folder) {
        fileFailed(tab, QStringLiteral("The log folder of %1 is not set").arg(QLatin1String(tabNames[tab].caption)));
        return;
    }
    if (!parts.file || parts.file->Folder() != folder->NativePath())
        parts.file = std::make_unique<DailyLogFile>(folder->NativePath(), fileSizeCap_);
    parts.file->SizeCap(fileSizeCap_);
    try {
        parts.file->Append(moment, text);
        parts.fileFailing = false;
    } catch (ravik::RuntimeException const& e) {
        fileFailed(tab, e.Message());
    }
}

void winLog::fileFailed(Tab tab, QString const& reason)
{
    LogTab& parts = tabs_[size_t(tab)];
    if (parts.fileFailing)
        return;
    parts.fileFailing = true;
    // Shown only: the App tab's own file may be the one that fails.
    ravik::DesktopTextArea& app = *tabs_[TabApp].log;
    append(app, reason + QLatin1Char('\n'));
    if (autoScrolling)
        scrollToEnd(app);
}

void winLog::Add_SteamLog(QString const& source, QString const& data)
{
    ravik::DesktopTextArea& area = *fldAppLog();
    QString const shown = MaskUserDataPasswords(source);
    append(area, shown + QLatin1Char(' '));
    // Counted back from the end: the oldest lines may have gone.
    area.SelectionStart(area.TextLength() - int(shown.size()) - 1);
    area.SelectionLength(int(shown.size()));
    area.SelectionBold(true);
    append(area, MaskUserDataPasswords(data));
    scrollToEnd(area);
}
