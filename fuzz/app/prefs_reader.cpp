// Reads arbitrary bytes as the preferences file, then reads typed values
// and key paths from what loaded and lays the tree out as the store writes
// it.
#include "fuzz/app/QtHeadless.h"

#include "designer/core/Globals_lib.h"
#include "designer/json/DictionaryHelpers.h"
#include "designer/prefs/CPrefs.h"
#include "ravik/core/CredentialStore.h"
#include "ravik/core/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

namespace {

QString prefsFile()
{
    // Static, so one folder serves the whole process and Qt removes it at exit. The path is the
    // same for every input, and each run overwrites the last one's file.
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("Quorvel2.prefs"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startHeadlessQt();
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false"));
    ravik::CredentialStore::UseMemoryStore();
    Globals_lib::progName = QStringLiteral("Quorvel2");
    Globals_lib::progVersion = QStringLiteral("2.0.1633");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(unsigned char const* data, std::size_t size)
{
    QString const path = prefsFile();
    {
        // The inner block closes the file, which flushes its buffered bytes, before the
        // preferences object is given the same path. Truncating keeps the tail of a longer earlier
        // input out of this one.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<char const*>(data), qint64(size));
    }
    CPrefs prefs(std::make_shared<ravik::FolderItem>(path), false, QString());
    // A file may be refused in two ways, by a false result or by a RuntimeException, and both end
    // the run normally. An exception of another type leaves the target and stops the fuzzer.
    try {
        if (!prefs.Run())
            return 0;
    } catch (ravik::RuntimeException const&) {
        return 0;
    }
    // The reads share one try block, so the first RuntimeException skips those after it, the
    // formatting included.
    try {
        prefs.GetBoolean(QStringLiteral("winLog_autoOpen"), true);
        prefs.GetString(QStringLiteral("OTASpeed"), QStringLiteral("4096"));
        prefs.GetString(QStringLiteral("GoogleApiKey"), QString());
        prefs.GetInteger(QStringLiteral("winLog_Left"), 20);
        prefs.GetDouble(QStringLiteral("zoom"), 1.0);
        prefs.GetDictionary(QStringLiteral("winLog"), nullptr);
        prefs.Get(0, {QStringLiteral("winLog"), QStringLiteral("list"), QStringLiteral("0")});
        // These keys come from the loaded input, unlike the fixed names above.
        for (ravik::Variant const& key : prefs.dictPrefs->Keys())
            prefs.Get(ravik::Variant(), {key.StringValue()});
        Globals::toFormatted(Globals::toJSON(prefs.dictPrefs, QString()));
    } catch (ravik::RuntimeException const&) {
    }
    return 0;
}
