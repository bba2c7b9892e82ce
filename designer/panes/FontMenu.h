#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace ravik {
class DesktopMenuItem;
}

// The fonts a display pane offers for upload, one entry per family with one
// entry per face below it, each showing a sample drawn in its own font.
namespace FontMenu {

// A run of fonts whose names begin with the same word (letter case
// ignored): the family is that word as the first of them writes it.
struct Family {
    QString family;
    QStringList faces;
};

// The fonts in the order given, grouped into runs: a font whose first word
// (its whole name when it has no blank) differs from the previous font's
// starts a new family, so a family listed apart gives two runs.
std::vector<Family> Families(QStringList const& fontNames);

// The desktop's fonts by face: each family's regular face under the
// family's name, every other face as "<family> <style>".
QStringList InstalledFontNames();

// Adds to the menu item one entry per family (no caption; the sample of the
// family, 80 x 20; the family as tag) holding one entry per face (the
// sample of the face, 150 x 20; the face's name as tag), yielding to the
// event loop after each font.
void AddFonts(ravik::DesktopMenuItem& into, QStringList const& fontNames);

} // namespace FontMenu
