/*
 * Opens, saves and replaces the window's design, and decides when the user must be asked first.
 * Unsaved changes are found by comparing text, not by a flag: the design is written out in full
 * and held against cleanText_, which Init and a successful save renew. New, open and closing go
 * through MaySetDesignAside, which may itself save. A file is read and checked completely before
 * Init puts its design in the window.
 */
#include "designer/leddesign/winDesignerPixel.h"

#include "designer/core/FileTypes.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winMsg.h"
#include "designer/leddesign/CNeoProject.h"
#include "designer/leddesign/CPaneNeo.h"
#include "designer/leddesign/LedDocument.h"
#include "designer/prefs/CPrefs.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/JSONItem.h"
#include "ravik/core/Streams.h"
#include "ravik/ui/Dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {

// Runs before the document text is built, so the file carries the date and version of the save
// that wrote it; version 4 is written as 5.
void stamp(CNeoProject& project)
{
    project.dateString = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    project.version += 1;
}

void writePreferences()
{
    // A null Prefs needs no check of its own, since dynamic_cast turns a null pointer into null.
    if (auto* prefs = dynamic_cast<CPrefs*>(Globals::Prefs.get()))
        prefs->Write();
}

} // namespace

QString winDesignerPixel::documentText() const
{
    if (!pane_->neoProject)
        return {};
    return LedDocument::Write(pane_->neoProject)->ToString();
}

void winDesignerPixel::markClean()
{
    // An exception from writing the design passes through to the caller here, unlike in
    // HasUnsavedChanges, which catches it.
    cleanText_ = documentText();
}

bool winDesignerPixel::HasUnsavedChanges() const
{
    if (!pane_->neoProject)
        return false;
    try {
        return documentText() != cleanText_;
    } catch (ravik::RuntimeException const&) {
        // A design that cannot be written cannot be saved either; Save
        // says why.
        return true;
    }
}

bool winDesignerPixel::MaySetDesignAside()
{
    if (!HasUnsavedChanges())
        return true;
    QString const name = pFile ? QStringLiteral(" \"") + pFile->Name() + QLatin1Char('"') : QString();
    DesktopWindow::Implicit<winMsg>()->Cmd_Custom(QStringLiteral("Unsaved changes"),
                                                  QStringLiteral("Save the changes to the LED design") + name
                                                      + QLatin1Char('?'),
                                                  QStringLiteral("Discard"), QStringLiteral("Cancel"),
                                                  QStringLiteral("Save"));
    // Copied straight after the dialog, because the answer arrives in a shared global and the save
    // below can show dialogs of its own.
    QString const answer = Globals_lib::dState;
    if (answer == QLatin1String("Discard"))
        return true;
    if (answer == QLatin1String("Save"))
        return Cmd_DesignSave();
    return false;
}

std::shared_ptr<CNeoProject> winDesignerPixel::ReadDesign(ravik::FolderItem const& file)
{
    QString const name = file.Name();
    auto const refuse = [&](QString const& why) -> std::shared_ptr<CNeoProject> {
        ravik::MessageBox(QStringLiteral("The LED design \"%1\" could not be opened: %2.").arg(name, why));
        return nullptr;
    };
    QFile in(file.NativePath());
    if (!in.open(QIODevice::ReadOnly))
        return refuse(in.errorString());
    if (in.size() > MaxDesignBytes)
        return refuse(QStringLiteral("it is larger than the %1 MB an LED design may have").arg(MaxDesignBytes >> 20));
    // Reads one byte past the limit at most, 67,108,865 in all, so a file that grew after the size
    // check, or reports no true size, is still caught below without being read whole.
    QByteArray const bytes = in.read(MaxDesignBytes + 1);
    if (in.error() != QFileDevice::NoError)
        return refuse(in.errorString());
    if (bytes.size() > MaxDesignBytes)
        return refuse(QStringLiteral("it is larger than the %1 MB an LED design may have").arg(MaxDesignBytes >> 20));
    std::shared_ptr<ravik::JSONItem> json;
    try {
        // Trimming takes off the line end that WriteDesign adds. Bytes that are not valid UTF-8
        // become replacement characters here instead of raising an error.
        json = std::make_shared<ravik::JSONItem>(QString::fromUtf8(bytes).trimmed());
    } catch (ravik::RuntimeException const&) {
        return refuse(QStringLiteral("it holds no valid JSON"));
    }
    // An array at the top has no "type" to look up, so it is treated like a document without one
    // and refused as no LED design.
    QString const root = json->IsArray() ? QString() : json->Lookup(QStringLiteral("type"), QString()).StringValue();
    if (root != QLatin1String("CNeoProject"))
        return refuse(root.isEmpty() ? QStringLiteral("it holds no LED design")
                                     : QStringLiteral("it holds a \"%1\", not an LED design").arg(root));
    try {
        return LedDocument::Read(json);
    } catch (ravik::RuntimeException const& e) {
        ravik::MessageBox(QStringLiteral("The LED design \"%1\" could not be opened. %2").arg(name, e.Message()));
        return nullptr;
    }
}

bool winDesignerPixel::WriteDesign(std::shared_ptr<ravik::FolderItem> const& file)
{
    try {
        // Built before the file is created, so a design that cannot be written out fails without
        // touching the file.
        QString const text = documentText();
        std::unique_ptr<ravik::TextOutputStream> out = ravik::TextOutputStream::Create(file, true);
        out->Write(text + QLatin1Char('\n'));
        out->Close();
        // Set only once Close has returned, so a failed write leaves the design counted as
        // unsaved. The added line end is left out, because documentText never has one.
        cleanText_ = text;
    } catch (ravik::RuntimeException const& e) {
        ravik::MessageBox(QStringLiteral("The LED design could not be saved as \"%1\": %2. The file keeps what it held.")
                              .arg(QDir::toNativeSeparators(file->NativePath()), e.Message()));
        return false;
    }
    return true;
}

void winDesignerPixel::Cmd_DesignOpen(std::shared_ptr<ravik::FolderItem> file)
{
    if (!MaySetDesignAside())
        return;
    if (!file) {
        file = ravik::ShowOpenFileDialog(QVFileTypes::picx());
        if (!file) {
            pFile = nullptr;
            return;
        }
    }
    // pFile, title and canvas are still untouched at this point, so a refused file leaves the
    // window as it is.
    std::shared_ptr<CNeoProject> const project = ReadDesign(*file);
    if (!project)
        return;
    // Set before Init, which keeps pFile when it is given a project. If this is the window's first
    // Init, a file already set also stops reopenLastWorkFile from loading another over it.
    pFile = file;
    Init(project->rowCount, project->columnCount, project);
    // Init resets the title to WindowTitle, so the file's name has to come after it.
    Title(file->Name());
}

bool winDesignerPixel::Cmd_DesignSave()
{
    if (!pane_->neoProject)
        return false;
    stamp(*pane_->neoProject);
    if (!pFile)
        return Cmd_DesignSaveAs();
    return WriteDesign(pFile);
}

bool winDesignerPixel::Cmd_DesignSaveAs()
{
    if (!pane_->neoProject)
        return false;
    stamp(*pane_->neoProject);
    std::shared_ptr<ravik::FolderItem> const file =
        ravik::ShowSaveFileDialog(QVFileTypes::picx(), QStringLiteral("myDesign.picx"));
    if (!file)
        return false;
    return WriteDesign(file);
}

void winDesignerPixel::Cmd_DesignNew()
{
    if (!MaySetDesignAside())
        return;
    // Emptied before Init: on the window's first Init, reopenLastWorkFile would otherwise load the
    // old file over the new design.
    if (Globals::Prefs)
        Globals::Prefs->SetString(LastWorkFileKey, QString());
    pFile = nullptr;
    // The new design has 8 rows and 32 columns.
    Init(8, 32, nullptr);
    writePreferences();
}

void winDesignerPixel::reopenLastWorkFile()
{
    if (!Globals::Prefs || pFile)
        return;
    QString const path = Globals::Prefs->GetString(LastWorkFileKey, QString());
    if (path.isEmpty())
        return;
    auto const file = std::make_shared<ravik::FolderItem>(path);
    // A file that has gone, or a path that is now a folder, is passed over without a message; one
    // that exists but cannot be read is reported by ReadDesign.
    if (file->Exists() && !file->IsFolder())
        Cmd_DesignOpen(file);
}
