#pragma once

// The application started offline with the LED designer opened through the
// main window's Designer > Pixel, and what the tests need to act on it as a
// user does: rows selected and expanded, context menus chosen, keys typed.

#include "designer/leddesign/CCell.h"
#include "designer/leddesign/CFrame.h"
#include "designer/leddesign/CGrid.h"
#include "designer/leddesign/CLayer.h"
#include "designer/leddesign/CNeoProject.h"
#include "designer/leddesign/CPaneNeo.h"
#include "designer/leddesign/CSequence.h"
#include "designer/leddesign/winDesignerPixel.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuBar.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/app/MenuEntry.h"
#include "tests/designer/app/StartedAppTest.h"

#include <QCoreApplication>
#include <QStringList>

#include <memory>
#include <stdexcept>

class LedDesignerAppTest : public StartedAppTest {
protected:
    static std::shared_ptr<winQVDesigner> mainWindow() { return ravik::DesktopWindow::Implicit<winQVDesigner>(); }
    // The open LED designer, or nullptr; never makes one.
    static std::shared_ptr<winDesignerPixel> openDesigner() { return qvtest::openWindowOf<winDesignerPixel>(); }
    // Chooses the bar's item of that name with the window in front.
    static bool choose(ravik::DesktopWindow& window, QString const& name) { return qvtest::chooseBarItem(window, name); }
    // Designer > Pixel of the main window's bar.
    std::shared_ptr<winDesignerPixel> open()
    {
        choose(*mainWindow(), QStringLiteral("DesignerPixel"));
        led = openDesigner();
        if (!led)
            throw std::runtime_error("Designer > Pixel opened no LED designer");
        return led;
    }

    ravik::DesktopListBox& frames() const { return *led->BoxFrames(); }
    ravik::DesktopListBox& sequencer() const { return *led->BoxSequencer(); }
    ravik::DesktopListBox& inspector() const { return *led->BoxInspector(); }
    CPaneNeo& pane() const { return *led->Pane(); }
    CNeoProject& design() const { return *led->Pane()->neoProject; }
    CFrame& frame(std::size_t index) const { return *design().arrayFrames.at(index); }
    CLayer& layer(std::size_t frameIndex, std::size_t index) const { return *frame(frameIndex).arrayLayers.at(index); }

    // Column 0 of every row, children indented by two blanks a level.
    static QStringList rows(ravik::DesktopListBox const& list)
    {
        QStringList texts;
        for (int row = 0; row < list.RowCount(); ++row)
            texts << QString(2 * list.RowDepthAt(row), QLatin1Char(' ')) + list.CellTextAt(row, 0);
        return texts;
    }
    // The first row showing the text in column 0, or -1.
    static int rowOf(ravik::DesktopListBox const& list, QString const& text)
    {
        for (int row = 0; row < list.RowCount(); ++row)
            if (list.CellTextAt(row, 0) == text)
                return row;
        return -1;
    }
    // Selects a frame row, expands it and selects its layer of that index;
    // the row of the layer.
    int selectLayer(QString const& frameName, int index)
    {
        int const frameRow = rowOf(frames(), frameName);
        if (frameRow < 0)
            throw std::runtime_error("no frame row " + frameName.toStdString());
        frames().RowExpandedAt(frameRow, true);
        frames().SelectedRowIndex(frameRow + 1 + index);
        return frameRow + 1 + index;
    }
    // The captions of the menu the list would pop up now ("Add[a,b]" for a
    // submenu), joined by "|".
    static QString menuOf(ravik::DesktopListBox& list)
    {
        ravik::DesktopMenuItem base;
        list.ConstructContextualMenu.Raise(list, base, 5, 5);
        return captions(base);
    }
    static QString captions(ravik::DesktopMenuItem const& item)
    {
        QStringList out;
        for (int i = 0; i < item.Count(); ++i) {
            auto const child = item.MenuAt(i);
            out << (child->Count() > 0 ? child->Text() + QLatin1Char('[')
                                             + captions(*child).replace(QLatin1Char('|'), QLatin1Char(','))
                                             + QLatin1Char(']')
                                       : child->Text());
        }
        return out.join(QLatin1Char('|'));
    }
    // Opens the list's context menu as a right click does and chooses the
    // entry, the dialogs that follow answered in turn; whether the menu and
    // the dialogs took every answer. (The handlers answer false, as the
    // menu leaves nothing else to do.)
    static bool chooseFrom(ravik::DesktopListBox& list, QString const& caption,
                           std::vector<ravik::Dialogs::WindowAnswer> const& dialogs = {})
    {
        ravik::Dialogs::QueueChoice(caption);
        for (auto const& answer : dialogs)
            ravik::Dialogs::QueueWindowAnswer(answer);
        list.ShowContextualMenu(5, 5);
        QCoreApplication::processEvents();
        return ravik::Dialogs::AllAnswered();
    }
    // The painted cells of a grid as "row,column=colour" in walking order,
    // colours in hexadecimal.
    static QStringList cells(CGrid const& grid)
    {
        QStringList out;
        grid.ForEachCell([&](CCell const& cell) {
            out << QStringLiteral("%1,%2=%3").arg(cell.row).arg(cell.column).arg(cell.ledColor.Value(), 0, 16);
        });
        return out;
    }
    static std::shared_ptr<CCell> paintedCell(std::int64_t row, std::int64_t column, std::uint32_t colour,
                                              std::int64_t ledID)
    {
        auto cell = std::make_shared<CCell>();
        cell->row = row;
        cell->column = column;
        cell->ledID = ledID;
        cell->enabled = true;
        cell->ledColor = ravik::Color(colour);
        return cell;
    }

    std::shared_ptr<winDesignerPixel> led;
};
