#include "designer/panes/FontMenu.h"

#include "designer/catalogue/BackgroundYield.h"
#include "designer/core/FontBlob.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopMenuItem.h"

#include <QFontDatabase>

namespace FontMenu {

namespace {

QString firstWord(QString const& fontName)
{
    qsizetype const blank = fontName.indexOf(QLatin1Char(' '));
    return blank < 0 ? fontName : fontName.left(blank);
}

bool isRegularStyle(QString const& style)
{
    for (char const* regular : {"Regular", "Book", "Normal", "Roman"}) {
        if (ravik::same(style, QLatin1String(regular)))
            return true;
    }
    return false;
}

} // namespace

std::vector<Family> Families(QStringList const& fontNames)
{
    std::vector<Family> families;
    QString previous;
    for (QString const& name : fontNames) {
        QString const family = firstWord(name);
        if (families.empty() || !ravik::same(family, previous))
            families.push_back({family, {}});
        families.back().faces.append(name);
        previous = family;
    }
    return families;
}

QStringList InstalledFontNames()
{
    QStringList names;
    for (QString const& family : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(family))
            continue;
        QStringList const styles = QFontDatabase::styles(family);
        bool regularSeen = false;
        for (QString const& style : styles) {
            if (isRegularStyle(style) && !regularSeen) {
                regularSeen = true;
                names.append(family);
            } else if (!isRegularStyle(style)) {
                names.append(family + QLatin1Char(' ') + style);
            }
        }
        if (styles.isEmpty())
            names.append(family);
    }
    return names;
}

void AddFonts(ravik::DesktopMenuItem& into, QStringList const& fontNames)
{
    for (Family const& family : Families(fontNames)) {
        auto familyEntry = std::make_shared<ravik::DesktopMenuItem>(QString(), ravik::Variant(family.family));
        familyEntry->Icon(Globals::Picture_FromFont(family.family, 80, 20));
        into.AddMenu(familyEntry);
        for (QString const& face : family.faces) {
            auto faceEntry = std::make_shared<ravik::DesktopMenuItem>(QString(), ravik::Variant(face));
            faceEntry->Icon(Globals::Picture_FromFont(face, 150, 20));
            familyEntry->AddMenu(faceEntry);
            BackgroundYield();
        }
    }
}

} // namespace FontMenu
