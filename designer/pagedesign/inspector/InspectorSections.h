#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class CDictProperty;
namespace ravik {
class Dictionary;
}

// Which properties the page designer's inspector shows for a page or an
// element kind, and under which section titles. Titles are exact texts:
// all but "ID" and "Position" end in one blank.
namespace InspectorSections {

struct Section {
    QString title;
    // The property names the section takes, letter case ignored.
    QStringList names;
};

// The sections of an element kind (letter case ignored); none for a kind
// the inspector does not know.
std::optional<std::vector<Section>> ForKind(QString const& kind);
// The sections of a page.
std::vector<Section> ForPage();

// Adds every section to into (title to a new dictionary), in order, then
// walks the properties in their order and files each one in the first
// section naming it, with its current value; a property no section names
// is left out.
void Fill(std::vector<Section> const& sections, CDictProperty const& properties, ravik::Dictionary& into);


} // namespace InspectorSections
