#pragma once

#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winMsg.h"
#include "designer/firmware/winUploadKelvra.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/dialogs/DialogTestSupport.h"
#include "tests/support/Eventually.h"
#include "tests/support/qt/QtTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>

// The OS folder as start-up makes it ("Devices" with the empty folders of
// every board family), with firmware in "std", "s3" and "c3": bootloaders,
// applications (with the PSRAM kinds where there are boards for them) and
// the partition tables of every size. Installed as Globals.folderOS.
class OSFolderFixture {
public:
    explicit OSFolderFixture(QString const& parent)
        : root(parent + QStringLiteral("/OS"))
    {
        for (char const* family : {"std", "s3", "c3", "p4", "raspberry"})
            QDir().mkpath(devices(family));
        for (char const* family : {"std", "s3", "c3"}) {
            for (char const* file : {"bootloader.bin", "firmware.bin", "partitions.m4.bin", "partitions.m8.bin",
                                     "partitions.m16.bin", "partitions.m32.bin"})
                put(family, file);
        }
        put("std", "bootloader.psr.bin");
        put("std", "firmware.psr.bin");
        put("s3", "firmware.psr.bin");
        Globals::folderOS = std::make_shared<ravik::FolderItem>(root);
    }
    ~OSFolderFixture() { Globals::folderOS.reset(); }

    QString devices(char const* family) const { return root + QStringLiteral("/Devices/") + QLatin1String(family); }
    QString file(char const* family, char const* name) const
    {
        return devices(family) + QLatin1Char('/') + QLatin1String(name);
    }
    void put(char const* family, char const* name) const { qvtest::writeFile(file(family, name), "image"); }
    void remove(char const* family, char const* name) const { QFile::remove(file(family, name)); }

    QString root;
};

// What the esptool stand-in recorded of its last start.
struct StandInRun {
    qint64 pid = 0;
    QStringList arguments;
};

// What the flasher's tests share, mixed into their fixtures: the stand-in's
// record, scripted answers to the flasher's boxes, and the popups.
class FlasherHelpers {
protected:
    FlasherHelpers()
    {
        qputenv("QV_STANDIN_RECORD", QFile::encodeName(recordFile()));
        qunsetenv("QV_STANDIN_EXIT");
    }
    ~FlasherHelpers()
    {
        qunsetenv("QV_STANDIN_RECORD");
        qunsetenv("QV_STANDIN_EXIT");
    }

    static void useStandIn(PrefsStore& prefs)
    {
        prefs.SetString(winUploadKelvra::ProgramKey, QStringLiteral(QV_ESPTOOL_STANDIN));
    }

    QString recordFile() const { return scratch_.filePath(QStringLiteral("standin-run")); }
    // The last start of the stand-in; empty when none was recorded.
    StandInRun standInRun() const
    {
        StandInRun run;
        if (!QFile::exists(recordFile()))
            return run;
        QList<QByteArray> const fields = qvtest::readFile(recordFile()).split('\0');
        if (fields.size() < 2)
            return run;
        run.pid = fields.front().toLongLong();
        for (qsizetype i = 1; i + 1 < fields.size(); ++i)
            run.arguments << QString::fromUtf8(fields[i]);
        return run;
    }

    static std::shared_ptr<winUploadKelvra> flasher() { return ravik::DesktopWindow::Implicit<winUploadKelvra>(); }

    // The texts of the plain message boxes shown so far.
    static QStringList messages()
    {
        QStringList texts;
        for (ravik::DialogRequest const& request : ravik::Dialogs::Requests()) {
            if (request.kind == ravik::DialogRequest::Kind::Message)
                texts << request.text;
        }
        return texts;
    }

    // Answers the next winMsg box by pressing the button of that caption,
    // noting the box's title and text first and running `meanwhile` while
    // it is open.
    static void answerBox(QString const& caption, QString* title = nullptr, QString* text = nullptr,
                          std::function<void()> meanwhile = {})
    {
        ravik::Dialogs::QueueWindowAnswer([=](ravik::DesktopWindow& window) {
            auto& box = static_cast<winMsg&>(window);
            if (title)
                *title = box.Title();
            if (text)
                *text = box.fldMessage()->Text();
            if (meanwhile)
                meanwhile();
            for (auto const& button : {box.btnNo(), box.btnCancel(), box.btnOk()}) {
                if (button->Visible() && button->Caption() == caption) {
                    button->Press();
                    return;
                }
            }
            box.Close();
        });
    }

    // Runs the event loop until the condition holds.
    static bool until(std::function<bool()> const& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        return qvtest::eventually(
            [&] {
                qvtest::flushEvents();
                return condition();
            },
            limit);
    }

    static void choose(ravik::DesktopPopupMenu& popup, QString const& text)
    {
        for (int row = 0; row < popup.RowCount(); ++row) {
            if (popup.RowTextAt(row) == text) {
                popup.SelectedRowIndex(row);
                return;
            }
        }
        ADD_FAILURE() << "no row " << text.toStdString();
    }
    static QString selected(ravik::DesktopPopupMenu const& popup)
    {
        int const row = popup.SelectedRowIndex();
        return row < 0 ? QString() : popup.RowTextAt(row);
    }

private:
    QTemporaryDir scratch_;
};

// The flasher without the rest of the application: preferences in memory
// that name the esptool stand-in, an OS folder in the test's home (under a
// folder whose name has a blank), scripted dialogs.
class FlasherFixture : public qvtest::QtTest, protected FlasherHelpers {
protected:
    FlasherFixture() { useStandIn(*prefs.store); }
    ~FlasherFixture() override { qvtest::closeAllWindows(); }

    InstalledPrefs prefs;
    OSFolderFixture os{home.file(QStringLiteral("App Data"))};
};
