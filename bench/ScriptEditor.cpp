// The script editor control beside a plain QPlainTextEdit, offscreen, in one
// run, on a generated device script of 10,000 lines (about 40 characters a
// line: tab-indented blocks, strings with escaped quotes, comments, member
// paths, numbers). The control has the hosts' settings and a 1,000 x 700
// view; the anchor is a QPlainTextEdit of that size holding the same text,
// coloured by a QSyntaxHighlighter of this program that colours the same
// token classes. After every step both render into a QImage, so painting
// counts.
//
// - open: the text in, to the first coloured view;
// - 2,000 keys at line 5,000 (letters, blanks, ";", Return, "{", quotes,
//   Backspace), each with its repaint: latency per key, p50 and p99;
// - 50 undo and 50 redo steps with a full history (200 snapshots);
// - scrolling the whole text by pages and by the wheel;
// - heap (mallinfo2) after the open, and after the 200 snapshots (the
//   anchor after the same edits), one side at a time;
// - with a recovery folder and a full history: the same keys while the
//   control brings the recovery file up to date after every 40 keys (a
//   pause of five timer ticks), beside the anchor's typing; a pause's write
//   beside a plain append of the same bytes (open, write, fdatasync, close),
//   the medians of 21 pauses; and, for information, the file made anew
//   beside a plain write of its bytes; all durable.
//
//   bench_ScriptEditor [rounds] [ours|anchor]
//
// With a side named only that side runs (for profiling).
// Times are the best of the rounds (default 3); each round runs both sides.
// Prints each figure, the ratio and its goal.

#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/codeeditor/RecoveryFileWriter.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/DesktopScrollbar.h"
#include "ravik/ui/DesktopWindow.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int ScriptLines = 10000;
constexpr int KeyCount = 2000;
constexpr int TypingLine = 5000;
constexpr int Snapshots = 200;
constexpr int UndoSteps = 50;
constexpr int ViewWidth = 1000;
constexpr int ViewHeight = 700;

// ---------------------------------------------------------------- the script

// One block of the generated script; n numbers it.
QStringList block(int n)
{
    QString const id = QString::number(n);
    return {
        "// block " + id + ": read the sensor and report to the lab broker",
        "sensor" + id + "Task = func(level, threshold) {",
        "\tif (drv.sys.cfg.user == \"lab \\\"" + id + "\\\"\") {",
        "\t\tlevel = drv.adc1.var.level * 0.25 + threshold" + id + ";",
        "\t\tdrv.mqtt.publish(\"lab/sensor" + id + "\", level); // out",
        "\t} else if (me.count > 100 && me.retry < 3) {",
        "\t\tdelay(100 + me.retry * 250); // back off a while",
        "\t\tnotify(\"idle\", me.count + 0x1F, \"sensor" + id + "\");",
        "\t}; // end of sensor" + id + " check",
        "};",
    };
}

QString makeScript()
{
    QStringList lines;
    for (int n = 0; lines.size() < ScriptLines; ++n)
        lines << block(n);
    return lines.mid(0, ScriptLines).join(QLatin1Char('\n'));
}

// The keys typed at line 5,000, as the text each key gives; "\b" is
// Backspace and "\r" Return.
QStringList keySequence()
{
    QStringList const pattern = {"i", "f", " ", "(", "a", "b", ")", " ", "{", "c", "o", "u",  "n", "t",
                                 " ", "=", " ", "\"", "x", "y", ";", "z", "\b", "\r", "v", "a", "l",
                                 ".", "m", "e", "m", "b", "e", "r", " ", "1", "2", ";", "\b", "\b"};
    QStringList keys;
    while (keys.size() < KeyCount)
        keys << pattern;
    return keys.mid(0, KeyCount);
}

// The key code of a key text.
int keyCode(QString const& text)
{
    if (text == "\b")
        return Qt::Key_Backspace;
    if (text == "\r")
        return Qt::Key_Return;
    QChar const c = text.at(0);
    return c.isLetter() ? Qt::Key_A + (c.toLower().unicode() - u'a') : c.unicode();
}

void sendKey(QWidget* target, QString const& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QString const typed = modifiers.testFlag(Qt::ControlModifier) || text == "\b" ? QString() : text;
    QKeyEvent press(QEvent::KeyPress, keyCode(text), modifiers, typed);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, keyCode(text), modifiers, typed);
    QApplication::sendEvent(target, &release);
}

// --------------------------------------------------- the anchor's colouring

// The token classes of the control's highlighter, coloured as the hosts
// colour them: string literals, a "//" comment, separator runs, keywords,
// names, numbers, and tokens that fit none.
class ScriptHighlighter : public QSyntaxHighlighter {
public:
    explicit ScriptHighlighter(QTextDocument* document) : QSyntaxHighlighter(document)
    {
        auto const format = [](QRgb rgb) {
            QTextCharFormat f;
            f.setForeground(QColor(rgb));
            return f;
        };
        string_ = format(0xF38701);
        comment_ = format(0xD3D3D3);
        separator_ = format(0x000000);
        keyword_ = format(0xFF00FF);
        name_ = format(0x00FF00);
        number_ = format(0x0000FF);
        error_ = format(0xFF0000);
    }

protected:
    void highlightBlock(QString const& text) override
    {
        qsizetype p = 0;
        qsizetype const n = text.size();
        while (p < n) {
            QChar const c = text.at(p);
            if (c == u'"') {
                qsizetype q = p + 1;
                while (q < n && !(text.at(q) == u'"' && text.at(q - 1) != u'\\'))
                    ++q;
                q = std::min(q + 1, n);
                setFormat(int(p), int(q - p), string_);
                p = q;
            } else if (c == u'/' && p + 1 < n && text.at(p + 1) == u'/') {
                setFormat(int(p), int(n - p), comment_);
                return;
            } else if (isSeparator(c)) {
                qsizetype q = p;
                while (q < n && isSeparator(text.at(q)) && !(text.at(q) == u'/' && q + 1 < n && text.at(q + 1) == u'/'))
                    ++q;
                if (q == p)
                    ++q;
                setFormat(int(p), int(q - p), separator_);
                p = q;
            } else {
                qsizetype q = p;
                while (q < n && !isSeparator(text.at(q)) && text.at(q) != u'"')
                    ++q;
                setFormat(int(p), int(q - p), tokenFormat(QStringView(text).mid(p, q - p)));
                p = q;
            }
        }
    }

private:
    static bool isSeparator(QChar c) { return QStringView(u" ()[]:,><=!&|+-/*%{};").contains(c); }

    QTextCharFormat const& tokenFormat(QStringView token) const
    {
        static QStringList const keywords = {"for",   "foreach", "while",  "dowhile", "continue", "break", "return",
                                             "if",    "else",    "true",   "false",   "NIL",      "switch", "case",
                                             "self",  "delay",   "wait",   "notify",  "default"};
        for (QString const& keyword : keywords) {
            if (token.compare(keyword, Qt::CaseInsensitive) == 0)
                return keyword_;
        }
        QChar const first = token.at(0);
        bool name = first.isLetter() || first == u'_' || first == u'.';
        for (QChar c : token)
            name = name && (c.isLetterOrNumber() || c == u'_' || c == u'.') && c.unicode() < 128;
        if (name)
            return name_;
        bool number = true;
        for (QChar c : token)
            number = number && (c.isDigit() || c == u'.' || c == u'x' || c == u'X' || QStringView(u"abcdefABCDEF").contains(c));
        return number ? number_ : error_;
    }

    QTextCharFormat string_, comment_, separator_, keyword_, name_, number_, error_;
};

// ------------------------------------------------------------- the two sides

class EditorWindow : public ravik::DesktopWindow {};

// One side: its widget to render and key, and what the steps do on it.
struct Side {
    virtual ~Side() = default;
    virtual QWidget* view() = 0;
    virtual QWidget* keyTarget() = 0;
    virtual void open(QString const& text) = 0;
    virtual void moveTo(int line) = 0;
    // Records one change at that line as an undo step of its own.
    virtual void recordChange(int line) = 0;
    virtual QScrollBar* verticalBar() = 0;
    virtual QWidget* wheelTarget() = 0;

    void render()
    {
        QWidget* const shown = view();
        if (image.size() != shown->size())
            image = QImage(shown->size(), QImage::Format_ARGB32_Premultiplied);
        shown->render(&image);
    }

    QImage image;
};

struct OursSide : Side {
    explicit OursSide(std::shared_ptr<ravik::FolderItem> recovery = nullptr)
    {
        window = std::make_shared<EditorWindow>();
        window->Width(ViewWidth + 20);
        window->Height(ViewHeight + 20);
        editor = std::make_shared<Ctrl_CodeFinal>();
        editor->TabulatorLength = 4;
        editor->KeywordColor = ravik::Color(0xFF00FF);
        editor->CompleteBoxColor = ravik::Color(0x606060);
        editor->TempFolder = std::move(recovery);
        editor->EmbedWithin(*window, 0, 0, ViewWidth, ViewHeight);
        window->Show();
        // The bench ticks the edit timer itself.
        editor->EditorTimer().Enabled(false);
        editor->SetFocus();
    }
    ~OursSide() override { window->Close(); }

    QWidget* view() override { return editor->widget(); }
    QWidget* keyTarget() override { return editor->widget()->window()->focusWidget(); }

    void open(QString const& text) override
    {
        // The hosts hand over a dictionary of the device's tree and the
        // keywords.
        auto tree = std::make_shared<ravik::Dictionary>();
        auto drv = std::make_shared<ravik::Dictionary>();
        for (char const* driver : {"sys", "mqtt", "adc1", "led"}) {
            auto members = std::make_shared<ravik::Dictionary>();
            for (char const* member : {"cfg", "var", "enabled", "publish", "level", "saveConfig"})
                members->Value(QString::fromLatin1(member), QStringLiteral("(a,b)"));
            drv->Value(QString::fromLatin1(driver), members);
        }
        tree->Value(QStringLiteral("drv"), drv);
        editor->Cmd_Open(QString(), text, Ctrl_CodeFinal::CreateAutoDict(tree, true), true, false);
    }

    void moveTo(int line) override
    {
        CEditData& d = *editor->currentEdit;
        d.SelPosition = -1;
        d.EditLine = line;
        d.EditPosition = d.CurrentText.at(line).size();
        editor->ScrY()->Value(line - 10);
        editor->drawText(-1);
    }

    void recordChange(int line) override
    {
        CEditData& d = *editor->currentEdit;
        d.SelPosition = -1;
        d.EditLine = line;
        d.EditPosition = 0;
        d.insertText(QStringLiteral("x"));
        d.updateHistory(editor->HistoryDepth);
    }

    QScrollBar* verticalBar() override { return static_cast<QScrollBar*>(editor->ScrY()->widget()); }
    QWidget* wheelTarget() override { return editor->widget(); }

    std::shared_ptr<EditorWindow> window;
    std::shared_ptr<Ctrl_CodeFinal> editor;
};

struct AnchorSide : Side {
    AnchorSide()
    {
        edit = new QPlainTextEdit;
        edit->resize(ViewWidth, ViewHeight);
        QFont font(QStringLiteral("Courier"));
        font.setPixelSize(14);
        edit->setFont(font);
        edit->setTabStopDistance(4 * QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')));
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        highlighter = new ScriptHighlighter(edit->document());
        edit->show();
        edit->setFocus();
    }
    ~AnchorSide() override { delete edit; }

    QWidget* view() override { return edit; }
    QWidget* keyTarget() override { return edit; }
    void open(QString const& text) override { edit->setPlainText(text); }

    void moveTo(int line) override
    {
        QTextCursor cursor(edit->document()->findBlockByNumber(line));
        cursor.movePosition(QTextCursor::EndOfBlock);
        edit->setTextCursor(cursor);
        edit->ensureCursorVisible();
    }

    void recordChange(int line) override
    {
        QTextCursor cursor(edit->document()->findBlockByNumber(line));
        cursor.insertText(QStringLiteral("x"));
    }

    QScrollBar* verticalBar() override { return edit->verticalScrollBar(); }
    QWidget* wheelTarget() override { return edit->viewport(); }

    QPlainTextEdit* edit = nullptr;
    ScriptHighlighter* highlighter = nullptr;
};

// ------------------------------------------------------------------ measures

double millis(QElapsedTimer const& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double percentile(std::vector<double> times, double share)
{
    std::sort(times.begin(), times.end());
    return times[std::min(times.size() - 1, std::size_t(share * double(times.size())))];
}

std::size_t heapInUse()
{
    struct mallinfo2 const info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void report(char const* what, double ours, double anchor, double goal, char const* unit)
{
    double const ratio = ours / anchor;
    std::printf("%-52s %10.3f %-3s %10.3f %-3s %6.2f  (goal <= %.1f%s)\n", what, ours, unit, anchor, unit, ratio, goal,
                ratio <= goal ? "" : ", OVER");
}

struct Figures {
    double open = 1e300;
    double keyP50 = 1e300;
    double keyP99 = 1e300;
    double undoRedo = 1e300;
    double pages = 1e300;
    double wheel = 1e300;
    double heapOpen = 0;
    double heapHistory = 0;

    void keep(Figures const& round)
    {
        open = std::min(open, round.open);
        keyP50 = std::min(keyP50, round.keyP50);
        keyP99 = std::min(keyP99, round.keyP99);
        undoRedo = std::min(undoRedo, round.undoRedo);
        pages = std::min(pages, round.pages);
        wheel = std::min(wheel, round.wheel);
        if (round.heapOpen > 0) {
            heapOpen = round.heapOpen;
            heapHistory = round.heapHistory;
        }
    }
};

// Types the keys at the typing line, each with its repaint; the latencies
// in ms. `between` runs after every key, untimed.
std::vector<double> typeKeys(Side& side, QStringList const& keys, std::function<void(int)> const& between = {})
{
    side.moveTo(TypingLine);
    side.render();
    std::vector<double> latencies;
    latencies.reserve(std::size_t(keys.size()));
    QElapsedTimer timer;
    for (int i = 0; i < keys.size(); ++i) {
        timer.start();
        sendKey(side.keyTarget(), keys[i]);
        side.render();
        latencies.push_back(millis(timer));
        if (between)
            between(i);
    }
    return latencies;
}

double scrollWhole(Side& side, std::function<void()> const& step)
{
    QScrollBar* const bar = side.verticalBar();
    bar->setValue(0);
    side.render();
    QElapsedTimer timer;
    timer.start();
    for (int guard = 0; bar->value() < bar->maximum() && guard < 100000; ++guard) {
        step();
        side.render();
    }
    return millis(timer);
}

void wheelNotch(QWidget* target)
{
    QPointF const at(300, 300);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// One round of every step on one side; heap figures when asked.
Figures runSide(Side& side, QString const& script, QStringList const& keys, std::size_t heapBefore)
{
    Figures figures;
    QElapsedTimer timer;
    timer.start();
    side.open(script);
    side.render();
    figures.open = millis(timer);
    settle();
    if (heapBefore > 0)
        figures.heapOpen = double(heapInUse() - heapBefore) / 1e6;

    std::vector<double> const latencies = typeKeys(side, keys);
    figures.keyP50 = percentile(latencies, 0.50);
    figures.keyP99 = percentile(latencies, 0.99);

    for (int k = 0; k < Snapshots; ++k)
        side.recordChange(100 + k * 40);
    side.render();
    settle();
    if (heapBefore > 0)
        figures.heapHistory = double(heapInUse() - heapBefore) / 1e6;
    timer.start();
    for (int i = 0; i < UndoSteps; ++i) {
        sendKey(side.keyTarget(), QStringLiteral("z"), Qt::ControlModifier);
        side.render();
    }
    for (int i = 0; i < UndoSteps; ++i) {
        sendKey(side.keyTarget(), QStringLiteral("z"), Qt::ControlModifier | Qt::ShiftModifier);
        side.render();
    }
    figures.undoRedo = millis(timer);

    figures.pages = scrollWhole(side, [&side] { side.verticalBar()->triggerAction(QAbstractSlider::SliderPageStepAdd); });
    figures.wheel = scrollWhole(side, [&side] { wheelNotch(side.wheelTarget()); });
    return figures;
}

// Typing with a recovery folder, the file brought up to date at every
// pause; one pause's write beside a plain append of the same bytes; and the
// file made anew (the first write after a restart) beside a plain write of
// its bytes.
struct RecoveryFigures {
    double keyP50 = 1e300;
    double keyP99 = 1e300;
    double pauseMax = 0;
    double write = 1e300;
    double plainWrite = 1e300;
    double anew = 1e300;
    double plainAnew = 1e300;
    double megabytes = 0;
    double appendedKilobytes = 0;

    void keep(RecoveryFigures const& round)
    {
        keyP50 = std::min(keyP50, round.keyP50);
        keyP99 = std::min(keyP99, round.keyP99);
        pauseMax = std::max(pauseMax, round.pauseMax);
        write = std::min(write, round.write);
        plainWrite = std::min(plainWrite, round.plainWrite);
        anew = std::min(anew, round.anew);
        plainAnew = std::min(plainAnew, round.plainAnew);
        megabytes = round.megabytes;
        appendedKilobytes = round.appendedKilobytes;
    }
};

QByteArray readAll(QString const& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Opens with the flags, writes the bytes, syncs them to the disk and closes:
// the time it took.
double plainWrite(QString const& path, int flags, QByteArray const& bytes)
{
    QByteArray const name = QFile::encodeName(path);
    QElapsedTimer timer;
    timer.start();
    int const fd = ::open(name.constData(), flags | O_WRONLY | O_CLOEXEC, 0600);
    qint64 done = 0;
    while (fd >= 0 && done < bytes.size()) {
        ssize_t const wrote = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (wrote <= 0)
            break;
        done += wrote;
    }
    ::fdatasync(fd);
    ::close(fd);
    return millis(timer);
}

RecoveryFigures runRecovery(QString const& script, QStringList const& keys)
{
    RecoveryFigures figures;
    QTemporaryDir folder;
    OursSide side(std::make_shared<ravik::FolderItem>(folder.path()));
    side.open(script);
    side.render();
    for (int k = 0; k < Snapshots; ++k)
        side.recordChange(100 + k * 40);
    CEditData& document = *side.editor->currentEdit;
    RecoveryFileWriter& writer = *document.recoveryWriter;
    writer.finish();
    QString const path = document.tmpFolder->NativePath();

    // Pauses after one-line changes, with the full history: what the file
    // gains, made durable, beside a plain append of the same bytes to a copy
    // of the file; both on this thread, the medians of 21.
    figures.megabytes = double(QFileInfo(path).size()) / 1e6;
    QString const copy = folder.filePath(QStringLiteral("plain"));
    QFile::copy(path, copy);
    // Without its writer the document writes on this thread: the snapshot,
    // the state copied and the file written.
    std::shared_ptr<RecoveryFileWriter> const own = document.recoveryWriter;
    document.recoveryWriter = nullptr;
    std::vector<double> writes;
    std::vector<double> plainWrites;
    qint64 appended = 0;
    for (int pause = 0; pause < 21; ++pause) {
        qint64 const before = QFileInfo(path).size();
        document.SelPosition = -1;
        document.EditLine = 7001 + pause * 97;
        document.EditPosition = 0;
        document.insertText(QStringLiteral("y"));
        QElapsedTimer timer;
        timer.start();
        document.updateHistory(side.editor->HistoryDepth);
        writes.push_back(millis(timer));
        QByteArray const added = readAll(path).mid(before);
        appended = added.size();
        plainWrites.push_back(plainWrite(copy, O_APPEND, added));
    }
    document.recoveryWriter = own;
    figures.write = percentile(writes, 0.5);
    figures.plainWrite = percentile(plainWrites, 0.5);
    figures.appendedKilobytes = double(appended) / 1e3;

    // The same state into a file made anew, as the first write after a
    // restart and a file that holds too much no longer in use are, beside a
    // plain write of its bytes into a new file.
    std::shared_ptr<CEditData> const restored = CEditData::fromTempFile(document.tmpFolder);
    restored->tmpFolder = std::make_shared<ravik::FolderItem>(folder.filePath(QStringLiteral("anew.tmp")));
    QElapsedTimer timer;
    timer.start();
    restored->storeTemporary();
    figures.anew = millis(timer);
    figures.plainAnew =
        plainWrite(folder.filePath(QStringLiteral("plain-anew")), O_CREAT | O_TRUNC, readAll(restored->tmpFolder->NativePath()));

    // Typing on while the file is written: a pause of five ticks every
    // 40 keys takes a snapshot and hands the next state to the writer.
    std::vector<double> pauses;
    std::vector<double> const latencies = typeKeys(side, keys, [&](int i) {
        if (i % 40 != 39)
            return;
        QElapsedTimer pause;
        pause.start();
        for (int tick = 0; tick < 5; ++tick)
            side.editor->EditorTimer_Action();
        pauses.push_back(millis(pause));
    });
    writer.finish();
    figures.keyP50 = percentile(latencies, 0.50);
    figures.keyP99 = percentile(latencies, 0.99);
    figures.pauseMax = *std::max_element(pauses.begin(), pauses.end());
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int const rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QByteArray const only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    ravik::DesktopApplication application(argc, argv);
    QString const script = makeScript();
    QStringList const keys = keySequence();
    std::printf("script: %d lines, %.1f characters a line\n", ScriptLines,
                double(script.size() - ScriptLines + 1) / ScriptLines);

    Figures ours;
    Figures anchor;
    RecoveryFigures recovery;
    for (int round = 0; round < rounds; ++round) {
        bool const heap = round == 0;
        if (only != "anchor") {
            malloc_trim(0);
            std::size_t const before = heap ? heapInUse() : 0;
            OursSide side;
            ours.keep(runSide(side, script, keys, before));
        }
        settle();
        if (only != "ours") {
            malloc_trim(0);
            std::size_t const before = heap ? heapInUse() : 0;
            AnchorSide side;
            anchor.keep(runSide(side, script, keys, before));
        }
        settle();
        if (only != "anchor") {
            recovery.keep(runRecovery(script, keys));
            settle();
        }
    }

    std::printf("%-52s %14s %14s %6s\n", "", "editor", "QPlainTextEdit", "ratio");
    report("open: text in to the first coloured view", ours.open, anchor.open, 1.5, "ms");
    report("a key at line 5,000 with its repaint, p50", ours.keyP50, anchor.keyP50, 2.0, "ms");
    report("a key at line 5,000 with its repaint, p99", ours.keyP99, anchor.keyP99, 3.0, "ms");
    report("50 undo and 50 redo steps, 200 snapshots", ours.undoRedo, anchor.undoRedo, 3.0, "ms");
    report("the whole text by pages", ours.pages, anchor.pages, 2.0, "ms");
    report("the whole text by the wheel", ours.wheel, anchor.wheel, 2.0, "ms");
    report("heap after open", ours.heapOpen, anchor.heapOpen, 2.0, "MB");
    report("heap after 200 snapshots", ours.heapHistory, anchor.heapHistory, 3.0, "MB");
    std::printf("with a recovery folder, the file after 200 snapshots (%.2f MB; a pause adds %.1f kB):\n",
                recovery.megabytes, recovery.appendedKilobytes);
    report("  a key at line 5,000 while it is written, p50", recovery.keyP50, anchor.keyP50, 2.0, "ms");
    report("  a key at line 5,000 while it is written, p99", recovery.keyP99, anchor.keyP99, 3.0, "ms");
    std::printf("  %-50s %10.3f ms (longest)\n", "a pause of five ticks that hands the state over", recovery.pauseMax);
    // The writes' speed beside the plain writes': the plain time over ours.
    auto const speed = [](char const* what, double ours, double plain) {
        double const ratio = plain / ours;
        std::printf("  %-50s %10.3f ms %10.3f ms %6.2f  (goal >= 0.5%s)\n", what, ours, plain, ratio,
                    ratio >= 0.5 ? "" : ", UNDER");
    };
    speed("a pause's write, beside a plain append (speed)", recovery.write, recovery.plainWrite);
    std::printf("  %-50s %10.3f ms %10.3f ms %6.2f\n", "the file made anew, beside a plain write (speed)", recovery.anew,
                recovery.plainAnew, recovery.plainAnew / recovery.anew);
    return 0;
}
