// qv_editor_host: one script editor control in a window, driven through its
// standard input, for tests that kill the editor and start it again on the
// same recovery folder.
//
//   qv_editor_host --folder <recovery folder> [--multi]
//
// The control opens with the hosts' settings, its edit timer running. Each
// line of input is a JSON object whose "cmd" names a command; each command
// is answered by one JSON line on the output once it is done:
//
//   {"cmd":"open","key":k,"text":t}  Cmd_Open(k, t, none, code, keep text)
//   {"cmd":"paste","text":t}         t on the clipboard, then Cmd_Paste
//   {"cmd":"drop","text":t}          t dropped on the control
//   {"cmd":"wait","ms":n}            the event loop runs for n ms
//   {"cmd":"state"}                  the open documents and the count of
//                                    Data_Reload events since the start
//
// Before the first command it prints the state, with "ready" set. Data_Close
// is answered 1 (close without storing).
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/Clipboard.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/DesktopWindow.h"

#include <QDropEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <unistd.h>

namespace {

class HostWindow : public ravik::DesktopWindow {
public:
    HostWindow(QString const& folder, bool multi)
    {
        Width(700);
        Height(300);
        editor = std::make_shared<Ctrl_CodeFinal>();
        editor->TabulatorLength = 4;
        editor->KeywordColor = ravik::Color(0xFF00FF);
        editor->CompleteBoxColor = ravik::Color(0x606060);
        editor->MultiFile = multi;
        editor->TempFolder = std::make_shared<ravik::FolderItem>(folder);
        editor->Data_Reload.AddHandler([this](std::shared_ptr<CEditData>) { ++reloads; });
        editor->Data_Close.AddHandler([](std::shared_ptr<CEditData>) { return std::int64_t(1); });
        editor->EmbedWithin(*this, 0, 0, 649, 210);
    }

    std::shared_ptr<Ctrl_CodeFinal> editor;
    int reloads = 0;
};

QJsonObject documentState(QString const& key, CEditData const& document)
{
    QJsonArray history;
    for (LineStore const& snapshot : document.History)
        history.append(snapshot.joined());
    return {{"key", key},
            {"path", document.path},
            {"text", document.getText()},
            {"history", history},
            {"position", qint64(document.HistoryPosition)},
            {"changed", document.isChanged}};
}

class Driver {
public:
    explicit Driver(HostWindow& window) : window_(window) {}

    void start()
    {
        notifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
        QObject::connect(notifier_, &QSocketNotifier::activated, qApp, [this] { readInput(); });
        QJsonObject ready = state();
        ready.insert("ready", true);
        answer(ready);
    }

private:
    void readInput()
    {
        char buffer[65536];
        ssize_t const got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            // The input ended: the queued commands still run.
            notifier_->setEnabled(false);
            ended_ = true;
        } else {
            pending_.append(buffer, qsizetype(got));
        }
        for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
            commands_.push_back(pending_.left(end));
            pending_.remove(0, end + 1);
        }
        if (!busy_)
            next();
    }

    // Runs the queued commands in order; a wait goes on from a timer.
    void next()
    {
        busy_ = false;
        while (!commands_.empty()) {
            QJsonObject const command = QJsonDocument::fromJson(commands_.front()).object();
            commands_.pop_front();
            QString const name = command.value("cmd").toString();
            Ctrl_CodeFinal& editor = *window_.editor;
            if (name == "open") {
                editor.Cmd_Open(command.value("key").toString(), command.value("text").toString(), nullptr, true,
                                false);
            } else if (name == "paste") {
                ravik::Clipboard().Text(command.value("text").toString());
                editor.Cmd_Paste();
            } else if (name == "drop") {
                QMimeData data;
                data.setText(command.value("text").toString());
                // As a drag does: it enters the control, then drops.
                QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(editor.widget(), &enter);
                QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(editor.widget(), &drop);
            } else if (name == "wait") {
                busy_ = true;
                QTimer::singleShot(command.value("ms").toInt(), Qt::PreciseTimer, qApp, [this] {
                    answer({{"ok", true}});
                    next();
                });
                return;
            } else if (name == "state") {
                answer(state());
                continue;
            } else {
                answer({{"error", "unknown command " + name}});
                continue;
            }
            answer({{"ok", true}});
        }
        if (ended_)
            QCoreApplication::quit();
    }

    QJsonObject state() const
    {
        Ctrl_CodeFinal const& editor = *window_.editor;
        QJsonArray documents;
        QString current;
        if (editor.multiDictionary) {
            for (ravik::Variant const& key : editor.multiDictionary->Keys()) {
                auto const document = editor.multiDictionary->Value(key).ObjectValue<CEditData>();
                documents.append(documentState(key.StringValue(), *document));
                if (document == editor.currentEdit)
                    current = key.StringValue();
            }
        } else if (editor.currentEdit) {
            documents.append(documentState(editor.currentEdit->path, *editor.currentEdit));
            current = editor.currentEdit->path;
        }
        return {{"documents", documents}, {"current", current}, {"reloads", window_.reloads}};
    }

    static void answer(QJsonObject const& object)
    {
        QByteArray const line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
        std::fflush(stdout);
    }

    HostWindow& window_;
    QSocketNotifier* notifier_ = nullptr;
    QByteArray pending_;
    std::deque<QByteArray> commands_;
    bool busy_ = false;
    bool ended_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    ravik::DesktopApplication app(argc, argv);
    QString folder;
    bool multi = false;
    QStringList const arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--folder" && i + 1 < arguments.size())
            folder = arguments[++i];
        else if (arguments[i] == "--multi")
            multi = true;
    }
    if (folder.isEmpty()) {
        std::fprintf(stderr, "usage: qv_editor_host --folder <recovery folder> [--multi]\n");
        return 2;
    }
    auto window = std::make_shared<HostWindow>(folder, multi);
    window->Show();
    Driver driver(*window);
    driver.start();
    return app.exec();
}
