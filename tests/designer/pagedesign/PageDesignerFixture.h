#pragma once

#include "designer/core/FileTypes.h"
#include "designer/core/Globals.h"
#include "designer/pagedesign/DesignFile.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "designer/pagedesign/model/PageModel.h"
#include "designer/pagedesign/winDesignerDisplay.h"
#include "designer/prefs/CPrefs.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/messagepage/MessageBoxAnswer.h"
#include "tests/support/qt/QtTest.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include <memory>

// The page designer window over a preferences file in the test's home, as
// the application makes it; dialogs answer from the script.
class PageDesignerTest : public qvtest::QtTest {
protected:
    PageDesignerTest()
    {
        RegisterPageModel();
        FTImages::Init();
        startPreferences();
        designer = ravik::DesktopWindow::Implicit<winDesignerDisplay>();
    }
    ~PageDesignerTest() override
    {
        qvtest::closeAllWindows();
        Globals::Prefs.reset();
    }

    // A fresh preferences object over the same file, as a new run reads it.
    void startPreferences()
    {
        prefs = std::make_shared<CPrefs>(std::make_shared<ravik::FolderItem>(home.file(QStringLiteral("designer.prefs"))),
                                         false, QString());
        prefs->Run();
        Globals::Prefs = prefs;
    }

    // The design a file holds, as the window reads it.
    static std::shared_ptr<CPageProject> FromFile(QString const& path) { return DesignFile::Read(path); }

    static std::shared_ptr<ravik::FolderItem> item(QString const& path)
    {
        return std::make_shared<ravik::FolderItem>(path);
    }

    static void answerAsk(QString const& answer, bool ok = true) { answerAskBox(answer, ok); }

    // The text of the last plain message box or dialog request.
    static QString lastRequestText()
    {
        auto const& requests = ravik::Dialogs::Requests();
        return requests.empty() ? QString() : requests.back().text;
    }

    // Selects the page list's row showing that name.
    void selectPage(QString const& name)
    {
        auto const& list = designer->BoxPages();
        for (int row = 0; row < list->RowCount(); ++row)
            if (list->CellTextAt(row, 0) == name)
                list->SelectedRowIndex(row);
    }

    QStringList pageRows() const
    {
        QStringList rows;
        for (int row = 0; row < designer->BoxPages()->RowCount(); ++row)
            rows << designer->BoxPages()->CellTextAt(row, 0) + QLatin1Char('=') +
                        designer->BoxPages()->RowTagAt(row).StringValue();
        return rows;
    }

    // Drags the palette row of the kind onto the canvas at the canvas point,
    // carrying what the palette's own drag carries; true when the canvas
    // took it.
    bool dragKind(QString const& kind, QPoint at)
    {
        auto const& palette = designer->BoxElements();
        for (int row = 0; row < palette->RowCount(); ++row) {
            if (palette->CellTextAt(row, 0) != kind)
                continue;
            std::unique_ptr<QMimeData> const data = palette->rowMimeData(row);
            if (!data)
                return false;
            QWidget* target = designer->Pane()->widget();
            QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            if (!enter.isAccepted())
                return false;
            QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
            return drop.isAccepted();
        }
        return false;
    }

    std::shared_ptr<CPrefs> prefs;
    std::shared_ptr<winDesignerDisplay> designer;
};
