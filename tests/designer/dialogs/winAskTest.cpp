/*
 * Tests the question dialog through a scripted user. The helper queues an action, opens the
 * dialog, records what it shows and then lets the action type and press. The answer is afterwards
 * read from Globals_lib::dState and the remembered text from the memory preferences. An empty
 * state stands for no answer.
 */
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winAsk.h"
#include "ravik/ui/Dialogs.h"

#include "tests/designer/dialogs/DialogTestSupport.h"
#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/Screenshot.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

using namespace ravik;

namespace {

struct SeenQuestion {
    QString title, message, answer, selected;
    bool masked = false;
    bool focused = false;
};

// Asks with a scripted user who looks, then acts.
SeenQuestion ask(QString const& title, QString const& suggestion, std::function<void(winAsk&)> const& act, bool secret = false,
         QString const& shot = {})
{
    SeenQuestion seen;
    // Queued before Cmd_Ask, which returns only after the dialog has been answered. That is also
    // why the action may refer to local variables here.
    Dialogs::QueueWindowAnswer([&](DesktopWindow& w) {
        auto& dialog = static_cast<winAsk&>(w);
        // Everything is copied before act runs, because act usually closes the dialog.
        seen = {dialog.Title(), dialog.fldMessage()->Text(), dialog.fldAnswer()->Text(),
                dialog.fldAnswer()->SelectedText(), dialog.fldAnswer()->Password(),
                dialog.widget()->focusWidget() == dialog.fldAnswer()->widget()};
        if (!shot.isEmpty())
            qvtest::screenshot(dialog.widget(), shot);
        act(dialog);
    });
    DesktopWindow::Implicit<winAsk>()->Cmd_Ask(title, "Name of the new page:", suggestion, secret);
    return seen;
}

void type(winAsk& dialog, QString const& text)
{
    dialog.fldAnswer()->Text(text);
}

void key(winAsk& dialog, Qt::Key k)
{
    // Sent straight to the answer field, so the result does not depend on which window the system
    // has made active.
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(dialog.fldAnswer()->widget(), &press);
}

} // namespace

class winAskTest : public qvtest::QtTest {
protected:
    InstalledPrefs prefs;
};

TEST_F(winAskTest, OkAnswersTheFieldUnchangedAndRemembersIt)
{
    SeenQuestion const seen = ask("New Page", "Page1", [](winAsk& d) {
        type(d, "  Main page  ");
        d.btnOK()->Press();
    }, false, "winAsk");
    EXPECT_EQ(seen.title, "New Page");
    EXPECT_EQ(seen.message, "Name of the new page:");
    EXPECT_EQ(seen.answer, "Page1");
    EXPECT_EQ(seen.selected, "Page1"); // typing replaces the suggestion
    EXPECT_TRUE(seen.focused);
    EXPECT_FALSE(seen.masked);
    // The surrounding spaces are part of the answer and are not trimmed, neither in the state nor
    // in the remembered text.
    EXPECT_EQ(Globals_lib::dState, "  Main page  ");
    EXPECT_EQ(prefs.store->values["winaskedit"], "  Main page  ");

    // Return works like the OK button, and an answer of 500 characters is not cut short.
    QString const longAnswer(500, 'z');
    ask("New Page", "", [&](winAsk& d) {
        type(d, longAnswer);
        key(d, Qt::Key_Return);
    });
    EXPECT_EQ(Globals_lib::dState, longAnswer);
}

TEST_F(winAskTest, CancelEscapeAndClosingAnswerNothingYetRememberTheText)
{
    ask("Rename", "old", [](winAsk& d) {
        type(d, "typed");
        d.btnCancel()->Press();
    });
    EXPECT_EQ(Globals_lib::dState, "");
    // The text is remembered on cancelling too, although the caller gets nothing.
    EXPECT_EQ(prefs.store->values["winaskedit"], "typed");

    // A value is planted first, so the empty state shows that the dialog cleared it and did not
    // merely leave it alone.
    Globals_lib::dState = "earlier";
    ask("Rename", "old", [](winAsk& d) { key(d, Qt::Key_Escape); });
    EXPECT_EQ(Globals_lib::dState, "");

    Globals_lib::dState = "earlier";
    ask("Rename", "old", [](winAsk& d) { d.widget()->close(); });
    EXPECT_EQ(Globals_lib::dState, "");

    // OK on an empty field gives the same empty state as cancelling, so a caller cannot tell the
    // two apart.
    ask("Rename", "", [](winAsk& d) { d.btnOK()->Press(); });
    EXPECT_EQ(Globals_lib::dState, "");
}

TEST_F(winAskTest, SecretQuestionsAreMaskedAndNeverRemembered)
{
    struct Case {
        QString title;
        bool secret;
        bool masked;
    };
    // The word password in the title, in any letter case, masks the field without the flag; "Pass
    // word" does not match. The same title with and without the flag shows that the flag alone is
    // enough.
    Case const cases[] = {
        {"Password", false, true},          {"enter password", false, true}, {"Device PASSWORD", false, true},
        {"Map service key", true, true},   {"Map service key", false, false}, {"Pass word", false, false},
    };
    for (Case const& c : cases) {
        // Set anew in every round, because an unmasked question overwrites it. After a masked one
        // "kept" must still be there.
        prefs.store->values["winaskedit"] = "kept";
        SeenQuestion const seen = ask(c.title, "", [](winAsk& d) {
            type(d, "s3cret");
            d.btnOK()->Press();
        }, c.secret);
        EXPECT_EQ(seen.masked, c.masked) << c.title.toStdString();
        // Masking affects display and memory only; the caller receives the typed text.
        EXPECT_EQ(Globals_lib::dState, "s3cret");
        EXPECT_EQ(prefs.store->values["winaskedit"], c.masked ? "kept" : "s3cret") << c.title.toStdString();
    }

    // Each question gets a new window: after a masked one the next is plain.
    SeenQuestion const plain = ask("Rename", "x", [](winAsk& d) { d.btnOK()->Press(); });
    EXPECT_FALSE(plain.masked);
}

TEST_F(winAskTest, TheLongMessageStaysOnOneLine)
{
    ask("Rename", "", [](winAsk& d) {
        // The checks run inside the action because the dialog is only open there; pressing OK then
        // lets Cmd_Ask return.
        EXPECT_FALSE(d.fldMessage()->Multiline());
        EXPECT_EQ(QSize(d.Width(), d.Height()), QSize(416, 118));
        EXPECT_EQ(d.Type(), DesktopWindow::Types::Sheet);
        d.btnOK()->Press();
    });
}
