// The main window as a user meets it in the first minutes: the visible
// window, driven by clicks and keys through the window system's path.

#include "designer/app/Commands.h"
#include "designer/catalogue/DriverCatalogue.h"
#include "designer/core/Globals.h"
#include "designer/mainwindow/DeviceList.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/ui/IconSet.h"
#include "engine/host/RI20Classes.h"
#include "engine/system/System.h"
#include "ravik/ui/DesktopContainer.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/PagePanel.h"
#include "ravik/ui/Picture.h"
#include "tests/designer/app/StartedAppTest.h"
#include "tests/support/qt/RealInput.h"
#include "tests/support/qt/Screenshot.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

using ravik::DesktopWindow;

class MainWindowJourneysTest : public StartedAppTest {
protected:
    MainWindowJourneysTest()
    {
        if (started)
            shown = qvtest::activate(main->widget());
    }

    ravik::DesktopListBox& list(char const* name) { return *main->Control<ravik::DesktopListBox>(name); }
    static QTreeView& view(ravik::DesktopListBox& box) { return *static_cast<QTreeView*>(box.widget()); }
    // A point of a cell, `x` from its left edge, half way down; in the
    // view's viewport.
    static QPoint cellPoint(ravik::DesktopListBox& box, int row, int column, int x)
    {
        QTreeView& tree = view(box);
        QRect const cell = tree.visualRect(tree.model()->index(row, column));
        return {cell.left() + x, cell.center().y()};
    }
    int rowOf(ravik::DesktopListBox& box, QString const& text)
    {
        for (int row = 0; row < box.RowCount(); ++row)
            if (box.CellTextAt(row, 0) == text)
                return row;
        return -1;
    }
    // Loads a driver into the application's own engine.
    void loadLocalDriver(QString const& name, std::int64_t typeId, bool startEnabled)
    {
        auto nameValue = std::make_shared<RI20::Value>();
        nameValue->setText(name.toStdString());
        auto result = Commands::RunAt(QStringLiteral(":drv.sys.loadDriver"),
                                      {nameValue, std::make_shared<RI20::Value>(rvk::Variant(typeId)),
                                       std::make_shared<RI20::Value>(rvk::Variant(false))});
        ASSERT_NE(result->Type(), qv2core::V_ERROR) << result->toText();
        Globals::qvGlobals->Subscript(rvk::Variant((":drv." + name + ".cfg.startEnabled").toStdString()),
                                      std::make_shared<RI20::Value>(rvk::Variant(startEnabled)));
    }
    bool localEnabled(QString const& name)
    {
        return Commands::TreeValue({"drv", name, "var", "enabled"}).Type() != qv2core::V_NONE
               && static_cast<bool>(Commands::TreeValue({"drv", name, "var", "enabled"}));
    }

    std::shared_ptr<winQVDesigner> main = DesktopWindow::Implicit<winQVDesigner>();
    bool shown = false;
};

TEST_F(MainWindowJourneysTest, TheLocalDriverListShowsIconsAndEnabledStatesAndTickingKeepsTheNamesInView)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(shown);
    std::shared_ptr<RI20::Value> const types = Commands::RunAt(QStringLiteral(":drv.sys.driverList"), {});
    auto const typeId = [&](char const* name) { return static_cast<std::int64_t>(types->value()[name]); };
    loadLocalDriver(QStringLiteral("files"), typeId("storage"), true);
    loadLocalDriver(QStringLiteral("mail"), typeId("smtpclient"), false);
    for (int i = 0; i < 40; ++i)
        loadLocalDriver(QStringLiteral("files%1").arg(i), typeId("storage"), true);
    Commands::RunAt(QStringLiteral(":drv.files3.enabled"), {std::make_shared<RI20::Value>(rvk::Variant(true))});

    // The user selects the local device.
    ravik::DesktopListBox& devices = list("BoxDevices");
    ravik::DesktopListBox& drivers = list("BoxDriver");
    qvtest::click(view(devices).viewport(), cellPoint(devices, 0, 0, 30));
    ASSERT_EQ(devices.SelectedRowIndex(), 0);
    ASSERT_GE(rowOf(drivers, QStringLiteral("files")), 0);

    // Icons and boxes come from the local drivers themselves.
    struct Expected {
        QString name;
        std::shared_ptr<ravik::Picture> icon;
    };
    for (Expected const& e : {Expected{"files", Globals::Driver_GetIcon(typeId("storage"), 16)},
                              Expected{"files3", Globals::Driver_GetIcon(typeId("storage"), 16)},
                              Expected{"mail", led_red_x10()}}) {
        SCOPED_TRACE(e.name.toStdString());
        int const row = rowOf(drivers, e.name);
        ASSERT_GE(row, 0);
        EXPECT_EQ(drivers.RowImageAt(row), e.icon);
        EXPECT_EQ(drivers.CellCheckBoxValueAt(row, 1), localEnabled(e.name));
    }
    EXPECT_TRUE(drivers.CellCheckBoxValueAt(rowOf(drivers, QStringLiteral("files3")), 1));
    EXPECT_FALSE(drivers.CellCheckBoxValueAt(rowOf(drivers, QStringLiteral("files")), 1));
    EXPECT_TRUE(drivers.CellCheckBoxValueAt(rowOf(drivers, QStringLiteral("sys")), 1));
    drivers.ScrollPosition(rowOf(drivers, QStringLiteral("files30")));
    qvtest::screenshot(main->widget(), QStringLiteral("local-driver-list"));

    // Ticking "En" (its box stands at the cell's left) switches the driver in
    // the engine; the names stay in view.
    int const row = rowOf(drivers, QStringLiteral("files"));
    QTreeView& tree = view(drivers);
    qvtest::clickWithShake(tree.viewport(), cellPoint(drivers, row, 1, 6), QPoint(1, 0));
    EXPECT_TRUE(localEnabled(QStringLiteral("files")));
    EXPECT_TRUE(drivers.CellCheckBoxValueAt(row, 1));
    EXPECT_EQ(tree.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(tree.header()->offset(), 0);
    EXPECT_EQ(tree.visualRect(tree.model()->index(row, 0)).left(), 0);
}

TEST_F(MainWindowJourneysTest, ALongDeviceNameShowsWholeInItsTooltip)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(shown);
    // A scan found a device with a long name.
    QString const name = QStringLiteral("workshop-north-wing_environment-sensor-7");
    qv2core::System::globalVals[":dev." + name.toStdString() + ".drv.sys.env"] = std::string("ESP32");
    ravik::DesktopListBox& devices = list("BoxDevices");
    bool isSetControl = false;
    ASSERT_TRUE(DeviceList::Fill(devices, isSetControl));
    int const row = rowOf(devices, name);
    ASSERT_GE(row, 0);
    QTreeView& tree = view(devices);
    // Too long for the list: drawn cut.
    ASSERT_GT(tree.fontMetrics().horizontalAdvance(name), tree.visualRect(tree.model()->index(row, 0)).width());

    // The pointer rests on the row.
    QPoint const at = cellPoint(devices, row, 0, 40);
    QHelpEvent rest(QEvent::ToolTip, at, tree.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(tree.viewport(), &rest);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), name);
}

TEST_F(MainWindowJourneysTest, EveryPageFitsTheWindowAtItsDefaultSize)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(shown);
    QWidget* const window = main->widget();
    // The size the window opens at; the menu bar comes on top of it.
    ASSERT_EQ(main->Width(), 1024);
    ASSERT_EQ(main->Height(), 768);
    struct Page {
        winQVDesigner::Page page;
        char const* control;
    };
    Page const pages[] = {
        {winQVDesigner::PageLibrary, "CtrlPlugins"}, {winQVDesigner::PageControl, "CtrlControls"},
        {winQVDesigner::PageEvent, "CtrlEvents"},    {winQVDesigner::PageMessage, "CtrlMessages"},
        {winQVDesigner::PageMacro, "CtrlMacros"},    {winQVDesigner::PageScript, "CtrlScript"},
        {winQVDesigner::PageConfig, "CtrlConfig"},
    };
    for (Page const& each : pages) {
        SCOPED_TRACE(each.control);
        main->PagePanel1()->SelectedPanelIndex(each.page);
        qvtest::flushEvents();
        std::shared_ptr<ravik::DesktopContainer> page;
        main->ForEachControl([&](ravik::DesktopUIControl& control) {
            if (!page && control.Name() == QLatin1String(each.control))
                page = std::dynamic_pointer_cast<ravik::DesktopContainer>(control.shared_from_this());
        });
        ASSERT_NE(page, nullptr);
        QWidget* const area = page->widget();
        ASSERT_TRUE(area->isVisible());
        QRect const shownArea = QRect(area->mapTo(window, QPoint(0, 0)), area->size()) & window->rect();
        EXPECT_EQ(shownArea.size(), area->size()) << "the page reaches past the window";
        // Every control that shows lies whole within the page, none drawn
        // empty by its anchors.
        page->ForEachControl([&](ravik::DesktopUIControl& control) {
            QWidget* const widget = control.widget();
            if (!widget->isVisibleTo(area))
                return;
            QRect const frame(widget->mapTo(area, QPoint(0, 0)), widget->size());
            EXPECT_TRUE(area->rect().contains(frame))
                << control.Name().toStdString() << " at " << frame.x() << "," << frame.y() << " " << frame.width()
                << "x" << frame.height() << " in " << area->width() << "x" << area->height();
            EXPECT_FALSE(frame.isEmpty()) << control.Name().toStdString();
        });
    }
    main->PagePanel1()->SelectedPanelIndex(winQVDesigner::PageMessage);
    qvtest::flushEvents();
    qvtest::screenshot(window, QStringLiteral("message-page-default-size"));
}
