#pragma once

#include <QString>

#include <vector>

// One step of a song as its token holds it: the fields Note, Duration and
// Velocity, cut from the token and not yet read as numbers.
struct SongStep {
    QString Note;
    QString Duration;
    QString Velocity;
};

// The steps of a song text: tokens separated by every single blank (line
// breaks and tabs do not separate), each trimmed, empty ones left out, and
// cut at "," into its three fields; an absent field is empty, a fourth and
// later ones are ignored.
std::vector<SongStep> SplitSong(QString const& text);

// A field read as a number: the decimal number it starts with ("." as the
// separator, in every locale), 0 when it starts with none.
double FieldNumber(QString const& field);
// The same, truncated toward zero and kept within the range of int.
int FieldInteger(QString const& field);
