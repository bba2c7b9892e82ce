/*
 * Puts questions to the user through Qt's message box, file, folder and colour dialogs, or, while
 * a script is active, answers them from a queue with nobody present. The entry points fill a
 * DialogRequest and hand it to Dialogs::Run, except the colour panel, which asks Dialogs::Scripted
 * itself. A scripted request is recorded and then served from the front of the queue, so answers
 * must be queued in the order the dialogs will come, and after BeginScript, which empties the
 * queue. The script is a single object shared by the whole process and has no locking.
 */
#include "ravik/ui/Dialogs.h"

#include "ravik/core/Exceptions.h"
#include "ravik/core/FileType.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/PlainText.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

#include <deque>
#include <variant>

namespace ravik {

namespace {

// A null chosen plays a cancelled dialog, matching what showFileDialog returns on cancel.
struct FileAnswer {
    std::shared_ptr<FolderItem> chosen;
};
struct ChoiceAnswer {
    QString caption;
};
struct ColorAnswer {
    std::optional<Color> color;
};
using Answer = std::variant<FileAnswer, ChoiceAnswer, ColorAnswer, Dialogs::WindowAnswer, Dialogs::MessageBoxLook>;

struct Script {
    bool active = false;
    std::deque<Answer> answers;
    std::vector<DialogRequest> requests;
};

Script& script()
{
    static Script instance;
    return instance;
}

// Qt's name filters for a filter of file-type names; every file when the
// filter is empty or names no registered type.
QStringList nameFilters(QString const& filter)
{
    QStringList filters;
    for (FileType::Registered const& type : FileType::TypesInFilter(filter)) {
        QStringList patterns;
        // An extension of "*" stays bare, since "*.*" would demand a dot in the name. A type
        // called Text with extensions txt and md becomes "Text (*.txt *.md)".
        for (QString const& extension : type.extensions)
            patterns.append(extension == QStringLiteral("*") ? QStringLiteral("*") : QStringLiteral("*.") + extension);
        filters.append(QStringLiteral("%1 (%2)").arg(type.name, patterns.join(QLatin1Char(' '))));
    }
    if (filters.isEmpty())
        filters.append(QStringLiteral("* (*)"));
    return filters;
}

QString describe(DialogRequest::Kind kind)
{
    switch (kind) {
    case DialogRequest::Kind::Message:
        return QStringLiteral("message box");
    case DialogRequest::Kind::OpenFile:
    case DialogRequest::Kind::SaveFile:
        return QStringLiteral("file dialog");
    case DialogRequest::Kind::SelectFolder:
        return QStringLiteral("folder dialog");
    case DialogRequest::Kind::MessageDialog:
        return QStringLiteral("message dialog");
    case DialogRequest::Kind::PopupMenu:
        return QStringLiteral("pop-up menu");
    case DialogRequest::Kind::Color:
        return QStringLiteral("colour panel");
    case DialogRequest::Kind::Window:
        return QStringLiteral("modal window");
    }
    return {};
}

// Records the request and takes the next answer, which must be of type T.
template <class T>
T take(DialogRequest const& request)
{
    Script& s = script();
    if (!s.active)
        throw RuntimeException(QStringLiteral("dialogs are not scripted"));
    // Recorded before the queue is checked, so Requests() also lists the request that found no
    // answer.
    s.requests.push_back(request);
    // An answer of the wrong type is left at the front: with a colour queued, a file request
    // throws and the colour is still there afterwards.
    if (s.answers.empty() || !std::holds_alternative<T>(s.answers.front()))
        throw RuntimeException(QStringLiteral("no scripted answer for the %1 \"%2\"")
                                   .arg(describe(request.kind), request.text));
    // Moved out first, because pop_front destroys the element.
    T answer = std::get<T>(std::move(s.answers.front()));
    s.answers.pop_front();
    return answer;
}

std::shared_ptr<FolderItem> showFileDialog(DialogRequest const& request)
{
    bool const saving = request.kind == DialogRequest::Kind::SaveFile;
    bool const folder = request.kind == DialogRequest::Kind::SelectFolder;
    QFileDialog dialog(nullptr, request.text, request.initialFolder);
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(folder ? QFileDialog::Directory : saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (folder)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    else
        dialog.setNameFilters(nameFilters(request.filter));
    if (!request.suggestedName.isEmpty())
        dialog.selectFile(request.suggestedName);
    if (!request.actionCaption.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.actionCaption);
    if (!request.cancelCaption.isEmpty())
        dialog.setLabelText(QFileDialog::Reject, request.cancelCaption);
    // Both coordinates must be zero or more; with -1 in either, the placement is left to Qt and
    // the platform.
    if (request.left >= 0 && request.top >= 0)
        dialog.move(request.left, request.top);
    // Cancelling and accepting with nothing selected both give null; the emptiness test also
    // guards constFirst, which needs a non-empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return nullptr;
    return std::make_shared<FolderItem>(dialog.selectedFiles().constFirst());
}

} // namespace

void Dialogs::BeginScript()
{
    // Replaces the whole script, so answers left over from an earlier one cannot reach this one.
    script() = Script{true, {}, {}};
}

void Dialogs::EndScript()
{
    // The recorded requests go too; read Requests() before ending the script.
    script() = Script{};
}

bool Dialogs::Scripted()
{
    return script().active;
}

void Dialogs::QueueFileAnswer(std::shared_ptr<FolderItem> chosen)
{
    script().answers.push_back(FileAnswer{std::move(chosen)});
}

void Dialogs::QueueChoice(QString const& caption)
{
    script().answers.push_back(ChoiceAnswer{caption});
}

void Dialogs::QueueColorAnswer(std::optional<Color> color)
{
    script().answers.push_back(ColorAnswer{color});
}

void Dialogs::QueueWindowAnswer(WindowAnswer user)
{
    script().answers.push_back(std::move(user));
}

void Dialogs::QueueMessageBoxLook(MessageBoxLook look)
{
    script().answers.push_back(std::move(look));
}

// Counts queued message box looks as well: one that no message box has taken keeps this false.
bool Dialogs::AllAnswered()
{
    return script().answers.empty();
}

QString Dialogs::TakeChoice(DialogRequest const& request)
{
    return take<ChoiceAnswer>(request).caption;
}

std::optional<Color> Dialogs::TakeColor(DialogRequest const& request)
{
    return take<ColorAnswer>(request).color;
}

Dialogs::WindowAnswer Dialogs::TakeWindowAnswer(DialogRequest const& request)
{
    return take<WindowAnswer>(request);
}

// Refers to the live list: a later scripted request may move its elements, and BeginScript or
// EndScript empties it. Copy what has to outlast them.
std::vector<DialogRequest> const& Dialogs::Requests()
{
    return script().requests;
}

// Handles messages and, for every other kind, file and folder dialogs; choices, colours and
// windows are taken through their own Take functions instead.
std::shared_ptr<FolderItem> Dialogs::Run(DialogRequest const& request)
{
    Script& s = script();
    if (s.active) {
        if (request.kind == DialogRequest::Kind::Message) {
            s.requests.push_back(request);
            // A message box needs no answer. If the front holds, say, a choice, the box counts as
            // dismissed and the choice waits for the dialog it was queued for.
            if (!s.answers.empty() && std::holds_alternative<MessageBoxLook>(s.answers.front())) {
                MessageBoxLook const look = std::get<MessageBoxLook>(std::move(s.answers.front()));
                // Popped before look runs, so a dialog opened from inside look meets the next
                // answer, and a look that throws is not served twice.
                s.answers.pop_front();
                // Built the same way as the box shown to a user below, so that look examines the
                // same thing; keep the two in step.
                std::unique_ptr<QMessageBox> const box = NewPlainMessageBox(request.text);
                box->setStandardButtons(QMessageBox::Ok);
                look(*box);
            }
            return nullptr;
        }
        return take<FileAnswer>(request).chosen;
    }
    if (request.kind == DialogRequest::Kind::Message) {
        std::unique_ptr<QMessageBox> const box = NewPlainMessageBox(request.text);
        box->setStandardButtons(QMessageBox::Ok);
        box->exec();
        return nullptr;
    }
    return showFileDialog(request);
}

void MessageBox(QString const& text)
{
    DialogRequest request;
    request.kind = DialogRequest::Kind::Message;
    request.text = text;
    Dialogs::Run(request);
}

std::shared_ptr<FolderItem> ShowOpenFileDialog(QString const& filter)
{
    OpenFileDialog dialog;
    dialog.Filter = filter;
    return dialog.ShowModal();
}

std::shared_ptr<FolderItem> ShowSaveFileDialog(QString const& filter, QString const& suggestedName)
{
    SaveFileDialog dialog;
    dialog.Filter = filter;
    dialog.SuggestedFileName = suggestedName;
    return dialog.ShowModal();
}

std::shared_ptr<FolderItem> ShowSelectFolderDialog(QString const& title)
{
    DialogRequest request;
    request.kind = DialogRequest::Kind::SelectFolder;
    request.text = title;
    return Dialogs::Run(request);
}

std::optional<Color> ShowColorPanel(Color initial, QString const& title)
{
    // A default QRect is invalid, which selects the panel without a set position.
    return ShowColorPanel(initial, title, QRect());
}

std::optional<Color> ShowColorPanel(Color initial, QString const& title, QRect const& frame)
{
    DialogRequest request;
    request.kind = DialogRequest::Kind::Color;
    request.text = title;
    request.color = initial;
    // Only the corner is recorded; a script does not see the frame's size.
    if (frame.isValid()) {
        request.left = frame.left();
        request.top = frame.top();
    }
    // Decided before any Qt dialog is created, so a scripted run shows no panel.
    if (Dialogs::Scripted())
        return Dialogs::TakeColor(request);
    if (!frame.isValid()) {
        QColor const chosen = QColorDialog::getColor(initial.toQColor(), nullptr, title, QColorDialog::ShowAlphaChannel);
        // getColor reports a cancelled panel as an invalid colour.
        if (!chosen.isValid())
            return std::nullopt;
        return Color::fromQColor(chosen);
    }
    // The static getColor takes no geometry, so a given frame needs a panel object of its own.
    QColorDialog panel(initial.toQColor());
    panel.setWindowTitle(title);
    panel.setOption(QColorDialog::ShowAlphaChannel);
    panel.setGeometry(frame);
    if (panel.exec() != QDialog::Accepted || !panel.selectedColor().isValid())
        return std::nullopt;
    return Color::fromQColor(panel.selectedColor());
}

DialogRequest FileDialog::request(DialogRequest::Kind kind) const
{
    DialogRequest request;
    request.kind = kind;
    request.text = Title;
    request.prompt = PromptText;
    request.filter = Filter;
    request.suggestedName = SuggestedFileName;
    request.actionCaption = ActionButtonCaption;
    request.cancelCaption = CancelButtonCaption;
    // Without an initial folder the path is empty, and QFileDialog then starts in the current
    // directory.
    request.initialFolder = InitialFolder ? InitialFolder->NativePath() : QString();
    return request;
}

std::shared_ptr<FolderItem> OpenFileDialog::ShowModal() const
{
    DialogRequest open = request(DialogRequest::Kind::OpenFile);
    open.multipleSelection = AllowMultipleSelections;
    return Dialogs::Run(open);
}

std::shared_ptr<FolderItem> SaveFileDialog::ShowModal() const
{
    DialogRequest save = request(DialogRequest::Kind::SaveFile);
    // Only the save dialog passes on a position; the open dialog keeps the request's default left
    // and top.
    save.left = Left;
    save.top = Top;
    return Dialogs::Run(save);
}

} // namespace ravik
