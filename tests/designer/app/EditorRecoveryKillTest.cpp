// The application's script editors keep recovery files in the application's
// data folder: a child process (this test executable run again with the
// editing flag) starts the application, types into the Event and Macro
// pages' editors with real key events, waits for the pause that writes the
// recovery files and is killed with SIGKILL; the application started again
// in the same home shows the typed texts, unsaved.
#include "designer/codeeditor/CEditData.h"
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/editors/Ctrl_Events.h"
#include "designer/macropage/Ctrl_Macros.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/messagepage/Ctrl_Messages.h"
#include "designer/panes/ConfigTreeEditor.h"
#include "designer/panes/Ctrl_Config.h"
#include "designer/valuetools/RI20ValueEdit.h"
#include "ravik/core/CredentialStore.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/app/StartedAppTest.h"
#include "tests/support/KilledChild.h"
#include "tests/support/qt/RealInput.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <sys/prctl.h>

#include <vector>

namespace {

char const* const EditingFlag = "--editing-application=";

std::shared_ptr<winQVDesigner> mainWindow()
{
    return ravik::DesktopWindow::Implicit<winQVDesigner>();
}

// The main window's control of that name.
template <class T>
T& control(winQVDesigner& main, char const* name)
{
    std::shared_ptr<T> found;
    main.ForEachControl([&](ravik::DesktopUIControl& each) {
        if (!found && each.Name() == QLatin1String(name))
            found = std::dynamic_pointer_cast<T>(each.shared_from_this());
    });
    if (!found)
        throw std::runtime_error(std::string("no control ") + name);
    return *found;
}

// The editors of the two pages, after the page was brought up.
Ctrl_CodeFinal& eventEditor(winQVDesigner& main)
{
    main._ViewEvent_Action();
    return *control<Ctrl_Events>(main, "CtrlEvents").fldCode();
}

Ctrl_CodeFinal& macroEditor(winQVDesigner& main)
{
    main._ViewMacro_Action();
    return *control<Ctrl_Macros>(main, "CtrlMacros").fldCode();
}

// Whether some recovery file in the folder holds the text.
bool recoveryHolds(Ctrl_CodeFinal const& editor, QString const& text)
{
    if (!editor.TempFolder)
        return false;
    for (QString const& name : QDir(editor.TempFolder->NativePath()).entryList({"*.tmp"}, QDir::Files)) {
        try {
            if (CEditData::fromTempFile(editor.TempFolder->Child(name))->getText() == text)
                return true;
        } catch (ravik::RuntimeException const&) {
        }
    }
    return false;
}

void typeInto(winQVDesigner& main, Ctrl_CodeFinal& editor, QString const& text)
{
    qvtest::activate(main.widget());
    editor.SetFocus();
    qvtest::flushEvents();
    qvtest::pressKeys(QKeySequence(Qt::CTRL | Qt::Key_End));
    qvtest::pressKeys(QKeySequence(Qt::Key_Return));
    // Key by key to whatever has the focus: the completion list takes it
    // while it is open and hands the keys on.
    for (QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

// The child: edits on both pages, reports the texts its editors hold once
// their recovery files hold them too, and waits to be killed.
[[noreturn]] void runEditingApplication(qvtest::ChildRole const& role)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    qvtest::qtApp();
    // As in the tests: secrets in memory, dialogs answered from a script.
    ravik::CredentialStore::UseMemoryStore();
    qvtest::ScriptedDialogs const dialogs;
    enterEnginePluginOnce();
    AppSettings::networkAtStart = false;
    App app;
    if (!app.Cmd_Open())
        ::_exit(3);
    std::shared_ptr<winQVDesigner> const main = mainWindow();
    control<Ctrl_Events>(*main, "CtrlEvents").Cmd_EventNew();
    Ctrl_CodeFinal& events = eventEditor(*main);
    typeInto(*main, events, QStringLiteral("level = 7;"));
    control<Ctrl_Macros>(*main, "CtrlMacros").Cmd_MacroNew();
    Ctrl_CodeFinal& macros = macroEditor(*main);
    typeInto(*main, macros, QStringLiteral("total = a + b;"));
    QString const eventText = events.GetCurrentText(QString());
    QString const macroText = macros.GetCurrentText(QString());
    // The edit timer writes the files at the pause after typing.
    for (int waited = 0; !(recoveryHolds(events, eventText) && recoveryHolds(macros, macroText)); waited += 100) {
        if (waited > 20000)
            ::_exit(4);
        QTest::qWait(100);
    }
    QFile out(role.argument);
    if (!out.open(QIODevice::WriteOnly)
        || out.write(QJsonDocument(QJsonObject{{"event", eventText}, {"macro", macroText}}).toJson()) < 0)
        ::_exit(5);
    out.close();
    if (!qvtest::reportReady(role))
        ::_exit(6);
    for (;;)
        QTest::qWait(1000);
}

// The executable started with --editing-application=<descriptor>:<report
// file> is the child; it takes that role before any test runs.
class EditingApplicationRole : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (std::optional<qvtest::ChildRole> const role = qvtest::startedInRole(EditingFlag))
            runEditingApplication(*role);
    }
};

[[maybe_unused]] ::testing::Environment* const editingApplicationRole =
    ::testing::AddGlobalTestEnvironment(new EditingApplicationRole);

class EditorRecoveryKillTest : public qvtest::QtTest {
protected:
    ~EditorRecoveryKillTest() override
    {
        app.Cmd_Close();
        Globals::qvSys.reset();
        Globals::Prefs.reset();
    }

    bool start()
    {
        enterEnginePluginOnce();
        AppSettings::networkAtStart = false;
        return app.Cmd_Open();
    }

    App app;
};

TEST_F(EditorRecoveryKillTest, TextTypedBeforeAKillComesBackAtTheNextStart)
{
    QString const report = home.file(QStringLiteral("typed.json"));
    {
        // The child inherits the test's home.
        qvtest::KilledChild child(EditingFlag, report);
        ASSERT_TRUE(child.waitUntilReady()) << "the editing application ended before it reported";
        ASSERT_TRUE(qvtest::KilledChild::killedBySignal(child.kill()));
    }
    QJsonObject const typed = QJsonDocument::fromJson(qvtest::readFile(report)).object();
    QString const eventText = typed.value("event").toString();
    QString const macroText = typed.value("macro").toString();
    ASSERT_TRUE(eventText.contains("level = 7;")) << eventText.toStdString();
    ASSERT_TRUE(macroText.contains("total = a + b;")) << macroText.toStdString();

    ASSERT_TRUE(start());
    // The pages' own start-up (the local device's pages set up) keeps the
    // texts, asks nothing about them, and leaves them editable.
    EXPECT_TRUE(ravik::Dialogs::Requests().empty());
    std::shared_ptr<winQVDesigner> const main = mainWindow();
    Ctrl_CodeFinal& events = eventEditor(*main);
    ASSERT_NE(events.currentEdit, nullptr);
    EXPECT_EQ(events.GetCurrentText(QString()), eventText);
    EXPECT_TRUE(events.isChanged(QString()));
    EXPECT_TRUE(events.Enabled());
    Ctrl_CodeFinal& macros = macroEditor(*main);
    ASSERT_NE(macros.currentEdit, nullptr);
    EXPECT_EQ(macros.GetCurrentText(QString()), macroText);
    EXPECT_TRUE(macros.isChanged(QString()));
    EXPECT_TRUE(macros.Enabled());
}

TEST_F(EditorRecoveryKillTest, EveryEditorOfTheApplicationKeepsAFolderOfItsOwnInItsDataFolder)
{
    ASSERT_TRUE(start());
    std::shared_ptr<winQVDesigner> const main = mainWindow();
    std::vector<std::shared_ptr<Ctrl_CodeFinal>> const editors{
        control<Ctrl_Events>(*main, "CtrlEvents").fldCode(),
        control<Ctrl_Macros>(*main, "CtrlMacros").fldCode(),
        control<Ctrl_Messages>(*main, "CtrlMessages").fldCode(),
        main->CtrlScript()->codeEdit(),
        control<Ctrl_Events>(*main, "CtrlEvents").BoxVariables()->codeEdit(),
        control<Ctrl_Config>(*main, "CtrlConfig").BoxConfig().control()->codeEdit(),
        control<Ctrl_Config>(*main, "CtrlConfig").BoxVars().control()->codeEdit(),
    };
    QString const recovery = Globals::folderAppFiles->Child(QStringLiteral("Recovery"))->NativePath();
    QSet<QString> folders;
    for (auto const& editor : editors) {
        ASSERT_NE(editor->TempFolder, nullptr);
        QString const folder = editor->TempFolder->NativePath();
        EXPECT_TRUE(folder.startsWith(recovery + QLatin1Char('/'))) << folder.toStdString();
        EXPECT_TRUE(QDir(folder).exists()) << folder.toStdString();
        folders << folder;
    }
    EXPECT_EQ(folders.size(), qsizetype(editors.size()));
}

} // namespace
