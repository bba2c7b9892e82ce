#pragma once

// The application started offline (with the device double where a test
// starts it), its Script page at hand, values put into the engine's tree,
// scripts run in the engine to read the tree back, and input given through
// the window system's path.

#include "designer/app/Commands.h"
#include "designer/catalogue/BackgroundYield.h"
#include "designer/core/Globals.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/valuetools/RI20ValueEdit.h"
#include "engine/host/RI20Classes.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"
#include "tests/support/qt/QtTest.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <cstdint>
#include <memory>
#include <string>

namespace valuetest {

inline std::shared_ptr<RI20::Value> text(QString const& value)
{
    auto made = std::make_shared<RI20::Value>();
    made->setText(value.toStdString());
    return made;
}

inline std::shared_ptr<RI20::Value> of(rvk::Variant const& content)
{
    return std::make_shared<RI20::Value>(content);
}

inline std::shared_ptr<RI20::Value> typed(qv2core::vtype type)
{
    auto made = std::make_shared<RI20::Value>();
    made->Reset(type);
    return made;
}

} // namespace valuetest

class ValueToolsTest : public AppWithDeviceDouble {
protected:
    ValueToolsTest() { BackgroundYieldEnabled(false); }
    ~ValueToolsTest() override { BackgroundYieldEnabled(true); }

    RI20ValueEdit& script() { return *main->CtrlScript(); }
    ravik::DesktopListBox& rows() { return *script().LBEntries(); }
    QTreeView* view() { return qobject_cast<QTreeView*>(rows().widget()); }

    // Stores the value at the ":" path of the engine's global tree.
    static void put(QString const& path, std::shared_ptr<RI20::Value> const& value)
    {
        Globals::qvGlobals->Subscript(rvk::Variant(path.toStdString()), value);
    }
    static bool holds(QString const& path) { return Globals::qvGlobals->Contains(rvk::Variant(path.toStdString())); }

    // Runs the script in the application's engine.
    static std::shared_ptr<RI20::Value> run(QString const& code)
    {
        auto script = valuetest::of(rvk::Variant((QLatin1Char(':') + code).toStdString()));
        EXPECT_NE(script->Type(), qv2core::V_ERROR) << script->toText();
        return script->Execute(true, {});
    }
    // What a script in the engine reads at the expression: the JSON text of
    // its value, which tells numbers, texts and switches apart.
    static QString engineReads(QString const& expression)
    {
        // A script assigns only to a global that exists.
        put(QStringLiteral(":vtProbe"), std::make_shared<RI20::Value>());
        run(QStringLiteral("vtProbe = lib.val.toJSON(") + expression + QStringLiteral(", 0, false)"));
        QString const read = Commands::TextOf(Commands::TreeValue({QStringLiteral("vtProbe")}));
        Globals::qvGlobals->Erase(rvk::Variant(":vtProbe"));
        return read;
    }

    // The Script page shown, painted, and its name column fitted.
    void showScript()
    {
        main->_ViewScript_Action();
        main->Show();
        qvtest::flushEvents();
        paint();
    }
    void paint()
    {
        for (int pass = 0; pass < 3; ++pass) {
            view()->viewport()->repaint();
            qvtest::flushEvents();
        }
    }

    int rowOf(QString const& path)
    {
        for (int row = 0; row < rows().RowCount(); ++row) {
            if (rows().RowTagAt(row).StringValue() == path)
                return row;
        }
        return -1;
    }
    // Expands the rows down to the path; the path's row.
    int open(QStringList const& paths)
    {
        int row = -1;
        for (QString const& path : paths) {
            row = rowOf(path);
            if (row < 0)
                return -1;
            if (rows().RowExpandableAt(row) && !rows().RowExpandedAt(row))
                rows().RowExpandedAt(row, true);
        }
        return row;
    }
    // The rows as "name=value", children indented by dots.
    QStringList texts(int from = 0, int count = -1)
    {
        QStringList shown;
        int const end = count < 0 ? rows().RowCount() : std::min(rows().RowCount(), from + count);
        for (int row = from; row < end; ++row)
            shown << QString(rows().RowDepthAt(row), QLatin1Char('.')) + rows().CellTextAt(row, 0) + QLatin1Char('=')
                         + rows().CellTextAt(row, 1);
        return shown;
    }

    QRect cellRect(int row, int column)
    {
        view()->scrollTo(view()->model()->index(row, column));
        return view()->visualRect(view()->model()->index(row, column));
    }
    // A click at x points into the cell (from its left edge), through the
    // window system.
    void click(int row, int column, int x = -1, Qt::MouseButton button = Qt::LeftButton)
    {
        QRect const cell = cellRect(row, column);
        QPoint const at(x < 0 ? cell.center().x() : cell.left() + x, cell.center().y());
        QTest::mouseClick(view()->viewport(), button, Qt::NoModifier, at);
        qvtest::flushEvents();
    }
    void doubleClick(int row, int column, int x)
    {
        QRect const cell = cellRect(row, column);
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.left() + x, cell.center().y()));
        qvtest::flushEvents();
    }
    // Where a name's text starts in its cell: past the indentation.
    int nameX(int row) { return int(rows().CellTagAt(row, 0).DoubleValue()) + 3; }
    QLineEdit* field()
    {
        for (QLineEdit* edit : view()->findChildren<QLineEdit*>()) {
            if (!edit->isHidden())
                return edit;
        }
        return nullptr;
    }
    void type(QString const& keys)
    {
        ASSERT_NE(field(), nullptr) << "no cell is open";
        QTest::keyClicks(field(), keys);
    }
    void key(Qt::Key code)
    {
        ASSERT_NE(field(), nullptr) << "no cell is open";
        QTest::keyClick(field(), code);
    }
    // The message boxes shown so far, and the text of the last one.
    static QStringList messages()
    {
        QStringList texts;
        for (ravik::DialogRequest const& request : ravik::Dialogs::Requests()) {
            if (request.kind == ravik::DialogRequest::Kind::Message)
                texts << request.text;
        }
        return texts;
    }
    static qsizetype dialogCount() { return messages().size(); }
    static QString lastMessage() { return messages().isEmpty() ? QString() : messages().back(); }
};
