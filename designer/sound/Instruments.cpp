/*
 * Holds the instrument names in popup order and turns a chosen row into the note player's
 * instrument. The two functions depend on each other through position: the row index is itself the
 * instrument number, and the last entry stands for the drum kit.
 */
#include "designer/sound/Instruments.h"

#include "ravik/ui/DesktopNotePlayer.h"

QStringList const& InstrumentNames()
{
    // Order and count matter more than the wording: inserting, removing or moving a name shifts
    // the instrument of the rows after it. "Trumpet", for example, is at index 57 and so plays
    // programme 57. New text for an existing row is harmless to the mapping. The list is built
    // once and returned by reference.
    static QStringList const names = {
        "None", "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-tonk Piano",
        "Rhodes Piano", "Chorused Piano", "Harpsichord", "Clavinet", "Celesta", "Glockenspiel", "Music Box",
        "Vibraphone", "Marimba", "Xylophone", "Tubular bells", "Dulcimer", "Draw Organ", "Percussive Organ",
        "Rock Organ", "Church Organ", "Reed Organ", "Accordion", "Harmonica", "Tango Accordion",
        "Acoustic Nylon Guitar", "Acoustic Steel Guitar", "Electric Jazz Guitar", "Electric clean Guitar",
        "Electric Guitar muted", "Overdriven Guitar", "Distortion Guitar", "Guitar Harmonics", "Wood Bass",
        "Electric Bass Fingered", "Electric Bass Picked", "Fretless Bass", "Slap Bass 1", "Slap Bass 2",
        "Synth Bass 1", "Synth Bass 2", "Violin", "Viola", "Cello", "Contrabass", "Tremolo Strings",
        "Pizzicato Strings", "Orchestral Harp", "Timpani", "Acoustic String Ensemble 1",
        "Acoustic String Ensemble 2", "Synth Strings 1", "Synth Strings 2", "Aah Choir", "Ooh Choir", "Synvox",
        "Orchestra Hit", "Trumpet", "Trombone", "Tuba", "Muted Trumpet", "French Horn", "Brass Section",
        "Synth Brass 1", "Synth Brass 2", "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax", "Oboe",
        "English Horn", "Bassoon", "Clarinet", "Piccolo", "Flute", "Recorder", "Pan Flute", "Bottle blow",
        "Shakuhachi", "Whistle", "Ocarina", "Square Lead", "Saw Lead", "Calliope", "Chiffer", "Synth Lead 5",
        "Synth Lead 6", "Synth Lead 7", "Synth Lead 8", "Synth Pad 1", "Synth Pad 2", "Synth Pad 3", "Synth Pad 4",
        "Synth Pad 5", "Synth Pad 6", "Synth Pad 7", "Synth Pad 8", "Ice Rain", "Soundtracks", "Crystal",
        "Atmosphere", "Bright", "Goblin", "Echoes", "Space", "Sitar", "Banjo", "Shamisen", "Koto", "Kalimba",
        "Bagpipe", "Fiddle", "Shanai", "Tinkle bell", "Agogo", "Steel Drums", "Woodblock", "Taiko Drum",
        "Melodic Tom", "Synth Tom", "Reverse Cymbal", "Guitar Fret Noise", "Breath Noise", "Seashore", "Bird Tweet",
        "Telephone Ring", "Helicopter", "Applause", "Gunshot Table", "Drum Kit",
    };
    return names;
}

int InstrumentOfRow(int row)
{
    // With 130 names the last row is 129, which becomes DrumKit. Other values come back unchanged:
    // row 0 ("None") gives 0, and -1 gives -1.
    if (row == InstrumentNames().size() - 1)
        return ravik::DesktopNotePlayer::DrumKit;
    return row;
}
