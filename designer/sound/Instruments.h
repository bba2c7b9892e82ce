#pragma once

#include <QStringList>

// The rows of the instrument popup, as the user reads them: "None", the
// 128 General MIDI programmes in programme order (row index = programme
// number) and "Drum Kit".
QStringList const& InstrumentNames();

// The note player's instrument of a row: the row index, the drum kit for
// the last row; nothing for no row (-1) or one beyond the list.
int InstrumentOfRow(int row);
