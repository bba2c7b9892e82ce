#include "designer/core/Language_lib.h"

#include <QCoreApplication>
#include <QLocale>

namespace Language_lib {

QString l_No(QString const& language)
{
    // Only the current language's translations are installed; for another
    // language there is nothing to look up.
    if (!language.isEmpty() && QLocale(language).language() != QLocale().language())
        return QStringLiteral("No");
    return QCoreApplication::translate("Language_lib", "No");
}

} // namespace Language_lib
