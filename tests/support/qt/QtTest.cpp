#include "tests/support/qt/QtTest.h"

#include "ravik/ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <stdexcept>

namespace qvtest {

QApplication& qtApp()
{
    static int argc = 1;
    static char name[] = "qvtest";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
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
}

TempHome::~TempHome()
{
    for (auto const& [name, value] : saved_) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

void TempHome::set(char const* name, std::optional<QByteArray> value)
{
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

QtTest::QtTest()
{
    qtApp();
}

void writeFile(QString const& path, QByteArray const& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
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
