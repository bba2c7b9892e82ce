/*
 * Gives each widget test its own surroundings: a temporary home in the environment, scripted
 * dialogs and drags, and an emptied credential store, around one application object shared by the
 * process. The fixture's members are built before its constructor body, so the first test's
 * application already starts in the private home. They are destroyed after its destructor body, so
 * windows close while the home and the scripts are still in force.
 */
#include "tests/support/qt/QtTest.h"

#include "ravik/core/CredentialStore.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Drags.h"
#include "ravik/ui/DesktopWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
// Font configuration keeps caches for the life of the process; they are not
// leaks of ours.
extern "C" char const* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif

namespace qvtest {

QApplication& qtApp()
{
    // QApplication keeps references to argc and argv, so both must live as long as it does.
    static int argc = 1;
    static char name[] = "qvtest";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // Qt picks its platform while the application is constructed, so the default has to be set
        // first; a platform chosen by the caller is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new ravik::DesktopApplication(argc, argv);
    }();
    return *app;
}

TempHome::TempHome()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary home folder");
    QByteArray const root = QFile::encodeName(dir_.path());
    set("HOME", root);
    set("XDG_DATA_HOME", root + "/.local/share");
    set("XDG_CONFIG_HOME", root + "/.config");
    set("XDG_DOCUMENTS_DIR", std::nullopt);
    QDir().mkpath(dir_.filePath(QStringLiteral("runtime")));
    // The XDG rules want the runtime folder open to its owner alone, and Qt warns about other
    // permissions.
    QFile::setPermissions(dir_.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    set("XDG_RUNTIME_DIR", root + "/runtime");
}

TempHome::~TempHome()
{
    // An empty optional means the variable was unset before, which is not the same as set to an
    // empty value. The folder itself goes afterwards, with dir_.
    for (auto const& [name, value] : saved_) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

void TempHome::set(char const* name, std::optional<QByteArray> value)
{
    // Only the first call for a name saves its value, so setting it again cannot replace the
    // original with a temporary one.
    if (!saved_.count(name))
        saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

ScriptedDialogs::ScriptedDialogs()
{
    ravik::Dialogs::BeginScript();
}

ScriptedDialogs::~ScriptedDialogs()
{
    ravik::Dialogs::EndScript();
}

ScriptedDrags::ScriptedDrags()
{
    ravik::Drags::BeginScript();
}

ScriptedDrags::~ScriptedDrags()
{
    ravik::Drags::EndScript();
}

void closeAllWindows()
{
    // The list is read afresh on each turn, since closing a window changes it.
    while (!ravik::DesktopWindow::Windows().empty())
        ravik::DesktopWindow::Windows().back()->Close();
    flushEvents();
}

void flushEvents()
{
    QCoreApplication::processEvents();
    // processEvents() does not reliably deliver deferred deletions, so they are sent explicitly;
    // the last pass handles what the destructors posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QtTest::QtTest()
{
    qtApp();
    // The store lives as long as the process: each test starts from an
    // empty one and leaves it empty.
    ravik::CredentialStore::UseMemoryStore();
    ravik::CredentialStore::ClearMemoryStore();
}

QtTest::~QtTest()
{
    closeAllWindows();
    ravik::CredentialStore::ClearMemoryStore();
}

namespace {

bool setImmutable(QString const& path, bool on)
{
    // Reading rights are enough for the flag calls and work for folders too; O_NONBLOCK keeps the
    // open from waiting on a FIFO.
    int const fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first so that only the immutable bit changes.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace

Unchangeable::Unchangeable(QString path)
    : path_(std::move(path))
{
    // Root is not held back by permission bits, so clearing them would achieve nothing there.
    if (::geteuid() == 0) {
        immutable_ = setImmutable(path_, true);
        active_ = immutable_;
        return;
    }
    struct stat status;
    if (::stat(QFile::encodeName(path_).constData(), &status) != 0)
        return;
    // The special bits are kept with the permissions for the restore. Clearing 0222 turns 0644
    // into 0444 and 0755 into 0555.
    mode_ = status.st_mode & 07777;
    active_ = ::chmod(QFile::encodeName(path_).constData(), mode_ & ~0222u) == 0;
}

// This has to run before the surrounding folder is removed, or the removal fails on the protected
// entry.
Unchangeable::~Unchangeable()
{
    if (!active_)
        return;
    if (immutable_)
        setImmutable(path_, false);
    else
        ::chmod(QFile::encodeName(path_).constData(), mode_);
}

void writeFile(QString const& path, QByteArray const& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // Opening truncates an existing file, and a short write counts as a failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray readFile(QString const& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

} // namespace qvtest
