/*
 * Turns menus and handler requests into plain strings that tests can compare. describeMenu walks a
 * menu depth first and writes one line per item; RecordingTarget and the dashboards it creates
 * carry nothing out and append each request to one shared list, calls, so the order across both is
 * kept.
 */
#include "tests/designer/menus/MenuTestSupport.h"

namespace menutest {

QStringList describeMenu(ravik::DesktopMenuItem const& menu, int depth)
{
    using Kinds = ravik::DesktopMenuItem::Kinds;
    QStringList lines;
    for (int i = 0; i < menu.Count(); ++i) {
        std::shared_ptr<ravik::DesktopMenuItem> const item = menu.MenuAt(i);
        QString line = QString(depth * 2, QLatin1Char(' ')) + item->Name() + QLatin1Char('|') + item->Text();
        // A separator ends after its text, as in EditSeparator1|-, with no shortcut or flags.
        if (!item->IsSeparator()) {
            QStringList flags;
            switch (item->Kind()) {
            case Kinds::Quit: flags << "quit"; break;
            case Kinds::Preferences: flags << "prefs"; break;
            case Kinds::Application: flags << "app"; break;
            case Kinds::Plain: break;
            }
            if (!item->AutoEnabled())
                flags << "manual";
            if (!item->Visible())
                flags << "hidden";
            if (item->HasIndex())
                flags << QStringLiteral("#%1").arg(item->Index());
            if (!item->Enabled())
                flags << "disabled";
            // The flags keep the order in which they are tested, as in manual #0 disabled. An item
            // without flags still ends in a bar, as in FileClose|Close|Cmd+W|.
            line += QLatin1Char('|') + item->Shortcut() + QLatin1Char('|') + flags.join(QLatin1Char(' '));
        }
        lines << line;
        // An item without children adds no lines here, which ends the recursion.
        lines << describeMenu(*item, depth + 1);
    }
    return lines;
}

bool RecordingTarget::RecordedDashboard::Cmd_DesignOpen()
{
    owner.calls.push_back("dashboard open");
    return opens;
}

void RecordingTarget::RecordedDashboard::Show()
{
    owner.calls.push_back("dashboard show");
}

void RecordingTarget::RecordedDashboard::Close()
{
    owner.calls.push_back("dashboard close");
}

void RecordingTarget::showPageDesigner(PageMode mode)
{
    // Indexed by the value of the mode, so the order must follow the enumerators of PageMode.
    static char const* const modes[] = {"dashboard", "display", "mobile"};
    calls.push_back(QStringLiteral("page designer %1").arg(QLatin1String(modes[int(mode)])));
}

void RecordingTarget::showLedDesigner(int rows, int columns)
{
    calls.push_back(QStringLiteral("led designer %1x%2").arg(rows).arg(columns));
}

void RecordingTarget::showMonitor(Monitor which, bool visible)
{
    calls.push_back(QStringLiteral("%1 %2").arg(which == Monitor::Log ? "log" : "recorder",
                                                visible ? "shown" : "hidden"));
}

std::shared_ptr<AppMenuTarget::Dashboard> RecordingTarget::newDashboard()
{
    calls.push_back("new dashboard");
    // The dashboard records into this target, which must therefore outlive it, and gets the value
    // dashboardOpens has at this call.
    return std::make_shared<RecordedDashboard>(*this, dashboardOpens);
}

void RecordingTarget::showHelpPage(HelpPage page, QString const& title)
{
    // As with the page modes, the order must follow the enumerators of HelpPage.
    static char const* const pages[] = {"documentation", "homepage", "quick reference"};
    calls.push_back(QStringLiteral("help %1 \"%2\"").arg(QLatin1String(pages[int(page)]), title));
}

} // namespace menutest
