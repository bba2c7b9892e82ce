#pragma once

#include <memory>

class CGrid;
class CNeoProject;
namespace ravik {
class JSONItem;
}

// LED design documents (".picx"): the project's object graph in the form of
// the design-document converter, with the eight LED model classes.
namespace LedDocument {

// Lets the design-document converter make the LED model classes by name.
// Reading and writing here do it themselves; repeating it is harmless.
void RegisterClasses();

// The document of the project; pictures are left out when allowImages is
// false. UnsupportedFormatException, and no document, for a project that
// a read would refuse (see Check).
std::shared_ptr<ravik::JSONItem> Write(std::shared_ptr<CNeoProject> const& project, bool allowImages = true);

// The project a document holds, checked before it is given out. Any damage
// (a root that is no LED design, a list entry of the wrong class, a grid
// that fails Check) is a framework exception to the caller; no half-read
// project is given out.
std::shared_ptr<CNeoProject> Read(std::shared_ptr<ravik::JSONItem> const& json);

// Throws UnsupportedFormatException when the project cannot be used as it
// stands: more than CNeoProject::MaxRowsOrColumns rows or columns, or fewer
// than none; margins, LED size or spacing beyond a billion pixels either
// way; a layout grid that does not hold exactly one cell at every
// row from 0 to rowCount - 1 and column from 0 to columnCount - 1; any grid
// of the project (layers, saved grids, sequence frames, transitions) with a
// row that is not a dictionary of cells or a row or column key that is not
// an integer.
void Check(CNeoProject const& project);

} // namespace LedDocument
