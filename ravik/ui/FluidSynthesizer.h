#pragma once

#include "ravik/ui/DesktopNotePlayer.h"

#include <QString>

#include <memory>

namespace ravik {

// The note player's synthesiser: FluidSynth with one sound font, sounding
// through FluidSynth's audio driver or, with an output file, into that WAV
// file in real time. FluidSynth's own messages go to the application's log.
namespace FluidSynthesizer {

// nullptr after logging why there is no sound: the sound font did not load
// or no audio output opened.
std::unique_ptr<NoteSynthesizer> Open(QString const& soundFont, QString const& outputFile);

} // namespace FluidSynthesizer

} // namespace ravik
