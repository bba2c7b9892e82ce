// The Script page's script editor across a crash: script typed into a value
// and not yet stored comes back over that value when a value editor of the
// same name opens on the same tree.

#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/codeeditor/RecoveryFileWriter.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/DesktopWindow.h"
#include "tests/designer/valuetools/ValueToolsFixture.h"

#include <QApplication>

using valuetest::of;

class ValueEditorRecoveryTest : public ValueToolsTest {
protected:
    Ctrl_CodeFinal& code() { return *script().codeEdit(); }

    // Types at the end of the code editor's text, key by key, through the
    // window system, and lets the editor's pause write its recovery file.
    void typeCode(QString const& keys)
    {
        ASSERT_TRUE(code().Enabled());
        code().SetFocus();
        qvtest::flushEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
        for (QChar c : keys)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        for (int tick = 0; tick < 5; ++tick)
            code().EditorTimer_Action();
        code().currentEdit->recoveryWriter->finish();
    }

    // A second value editor of the Script page's name, as the next start
    // builds it, in a window of its own.
    std::shared_ptr<RI20ValueEdit> restarted()
    {
        window_ = std::make_shared<ravik::DesktopWindow>();
        window_->Width(900);
        window_->Height(400);
        auto editor = std::make_shared<RI20ValueEdit>();
        editor->Name(script().Name());
        editor->EmbedWithin(*window_, 0, 0, 880, 380);
        window_->Show();
        qvtest::flushEvents();
        return editor;
    }

    std::shared_ptr<ravik::DesktopWindow> window_;
};

TEST_F(ValueEditorRecoveryTest, UnstoredScriptComesBackOverItsValue)
{
    ASSERT_TRUE(started);
    put(":t.code", of(rvk::Variant(":{x+=1;}")));
    script().Init(":t", nullptr);
    showScript();
    ASSERT_NE(code().TempFolder, nullptr);
    click(rowOf(":t.code"), 1);
    ASSERT_TRUE(code().Visible());
    typeCode("y = 2;");
    QString const typed = code().GetCurrentText(QString());
    ASSERT_TRUE(typed.contains("y = 2;")) << typed.toStdString();
    QString const stored = engineReads("t.code");

    std::shared_ptr<RI20ValueEdit> const next = restarted();
    Ctrl_CodeFinal& again = *next->codeEdit();
    EXPECT_FALSE(again.Visible()) << "nothing is shown before the tree is";
    next->Init(":t", nullptr);
    ASSERT_TRUE(again.Visible() && again.Enabled());
    EXPECT_EQ(again.GetCurrentText(QString()), typed);
    EXPECT_TRUE(again.isChanged(QString()));
    EXPECT_EQ(engineReads("t.code"), stored) << "nothing is stored until the editor is left";
}
