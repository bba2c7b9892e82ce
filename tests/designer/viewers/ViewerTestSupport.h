#pragma once

// Values, messages and list rows for the viewers' tests.

#include "designer/core/Globals.h"
#include "engine/host/RI20Classes.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopWindow.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace viewertest {

inline std::shared_ptr<RI20::Value> text(std::string const& value)
{
    auto made = std::make_shared<RI20::Value>();
    made->setText(value);
    return made;
}

inline std::shared_ptr<RI20::Value> number(std::int64_t value)
{
    return std::make_shared<RI20::Value>(rvk::Variant(value));
}

using Entries = std::vector<std::pair<std::string, std::shared_ptr<RI20::Value>>>;

// Sets each ":"-path below the value (missing steps are made).
inline void setAll(RI20::Value& target, Entries const& entries)
{
    for (auto const& [path, value] : entries)
        target.Subscript(rvk::Variant(path), value);
}

// A map of the plain keys (any text, "qvapp_1(*)" too) to the values.
inline std::shared_ptr<RI20::Value> map(Entries const& entries)
{
    auto made = std::make_shared<RI20::Value>();
    made->Reset(qv2core::V_MAP);
    for (auto const& [key, value] : entries)
        made->Subscript(rvk::Variant(key), value);
    return made;
}

// A reply of the device <project>_<device> with the entries below it.
inline std::shared_ptr<RI20::Message> reply(std::string const& project, std::string const& device, Entries const& entries)
{
    auto made = std::make_shared<RI20::Message>();
    made->Subscript(rvk::Variant(std::string(":sender.project")), text(project));
    made->Subscript(rvk::Variant(std::string(":sender.device")), text(device));
    made->Subscript(rvk::Variant(std::string(":cmd")), text("DeviceInfo"));
    setAll(*made, entries);
    return made;
}

// The rows of a list as "depth:cell0|cell1", expandable rows marked "+" or,
// expanded, "-".
inline QStringList treeRows(ravik::DesktopListBox const& list)
{
    QStringList rows;
    for (int row = 0; row < list.RowCount(); ++row) {
        QString const mark = list.RowExpandableAt(row)
                                 ? (list.RowExpandedAt(row) ? QStringLiteral("-") : QStringLiteral("+"))
                                 : QString();
        rows.append(QString::number(list.RowDepthAt(row)) + QLatin1Char(':') + mark + list.CellTextAt(row, 0)
                    + QLatin1Char('|') + list.CellTextAt(row, 1));
    }
    return rows;
}

// The rows from the one whose column 0 is `from` up to and including `to`.
inline QStringList rowsBetween(QStringList const& rows, QString const& from, QString const& to)
{
    QStringList part;
    bool inside = false;
    for (QString const& row : rows) {
        QString const label = row.section(QLatin1Char(':'), 1).section(QLatin1Char('|'), 0, 0);
        if (label == from || label == QLatin1Char('+') + from)
            inside = true;
        if (inside)
            part.append(row);
        if (inside && (label == to || label == QLatin1Char('+') + to))
            break;
    }
    return part;
}

inline int rowOf(ravik::DesktopListBox const& list, QString const& label)
{
    for (int row = 0; row < list.RowCount(); ++row) {
        if (list.CellTextAt(row, 0) == label)
            return row;
    }
    return -1;
}

template <class W>
std::vector<std::shared_ptr<W>> openWindowsOf()
{
    std::vector<std::shared_ptr<W>> found;
    for (auto const& window : ravik::DesktopWindow::Windows()) {
        if (auto typed = std::dynamic_pointer_cast<W>(window); typed && !typed->IsClosed())
            found.push_back(typed);
    }
    return found;
}

} // namespace viewertest
