#pragma once

#include "ravik/core/FileType.h"

#include <QString>

// The application's documents and data files.
namespace QVFileTypes {

// Registers every type with the framework, in table order; run once at
// start-up, before the application object exists. Running it again changes
// nothing.
void Init();

ravik::FileType const& text();
ravik::FileType const& Config();
ravik::FileType const& Any();
ravik::FileType const& bin();
ravik::FileType const& dash();
ravik::FileType const& mobi();
ravik::FileType const& disp();
ravik::FileType const& pix();
ravik::FileType const& json();
ravik::FileType const& picx();

// The names of all types joined by ";".
QString All();

} // namespace QVFileTypes

// The ordinary image files that the picture viewer imports and exports.
namespace FTImages {

void Init();

ravik::FileType const& Jpg();
ravik::FileType const& Png();

QString All();

} // namespace FTImages
