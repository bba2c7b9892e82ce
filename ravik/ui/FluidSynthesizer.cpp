/*
 * Plays notes through FluidSynth behind the NoteSynthesizer interface. Open first routes the
 * library's log, then builds settings, synthesiser and audio driver in that order, each step
 * needing the one before. A step that fails logs its reason and makes Open return nullptr, so a
 * synthesiser handed out has all three parts and the note methods use them unchecked.
 */
#include "ravik/ui/FluidSynthesizer.h"

#include <QDebug>
#include <QFile>

#include <fluidsynth.h>

#include <mutex>

namespace ravik {

namespace {

void logFluidMessage(int level, char const* message, void*)
{
    QString const text = QStringLiteral("FluidSynth: %1").arg(QString::fromUtf8(message));
    // Lower levels are graver, so panics, errors and warnings pass.
    if (level <= FLUID_WARN)
        qWarning().noquote() << text;
}

// FluidSynth logs to the standard error stream until told otherwise; its
// log functions are process-wide.
void routeFluidLog()
{
    // The log functions belong to the whole process, so setting them once serves every synthesiser
    // opened later.
    static std::once_flag routed;
    std::call_once(routed, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN})
            fluid_set_log_function(level, logFluidMessage, nullptr);
        // A null function makes FluidSynth drop these messages.
        for (int level : {FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

void silent(QString const& why)
{
    qWarning().noquote() << QStringLiteral("The note player is silent: %1").arg(why);
}

class FluidSynth : public NoteSynthesizer {
public:
    ~FluidSynth() override
    {
        // The driver first: it renders from the synthesiser on its own thread.
        if (driver_)
            delete_fluid_audio_driver(driver_);
        // The settings go last, because the synthesiser was made from them and must not outlive
        // them.
        if (synth_)
            delete_fluid_synth(synth_);
        if (settings_)
            delete_fluid_settings(settings_);
    }

    bool open(QString const& soundFont, QString const& outputFile)
    {
        settings_ = new_fluid_settings();
        if (!settings_) {
            silent(QStringLiteral("FluidSynth could not be set up"));
            return false;
        }
        QByteArray const file = QFile::encodeName(outputFile);
        // The output has to be chosen before the driver is made, since new_fluid_audio_driver
        // reads these settings.
        if (!outputFile.isEmpty()) {
            fluid_settings_setstr(settings_, "audio.driver", "file");
            fluid_settings_setstr(settings_, "audio.file.name", file.constData());
            // The result is checked here because the file types on offer depend on how FluidSynth
            // was built.
            if (fluid_settings_setstr(settings_, "audio.file.type", "wav") != FLUID_OK) {
                silent(QStringLiteral("this FluidSynth cannot write WAV files"));
                return false;
            }
        }
        synth_ = new_fluid_synth(settings_);
        if (!synth_) {
            silent(QStringLiteral("FluidSynth could not be set up"));
            return false;
        }
        // The final 1 makes the channels take their presets anew from the loaded font.
        if (fluid_synth_sfload(synth_, QFile::encodeName(soundFont).constData(), 1) == FLUID_FAILED) {
            silent(QStringLiteral("the sound font \"%1\" could not be loaded").arg(soundFont));
            return false;
        }
        driver_ = new_fluid_audio_driver(settings_, synth_);
        if (!driver_) {
            silent(outputFile.isEmpty() ? QStringLiteral("no audio output could be opened")
                                        : QStringLiteral("the file \"%1\" could not be written").arg(outputFile));
            return false;
        }
        return true;
    }

    void ProgramChange(int channel, int program) override { fluid_synth_program_change(synth_, channel, program); }
    void NoteOn(int channel, int key, int velocity) override { fluid_synth_noteon(synth_, channel, key, velocity); }
    void NoteOff(int channel, int key) override { fluid_synth_noteoff(synth_, channel, key); }

private:
    // Null until open has made the part, which lets the destructor clean up after an open that
    // stopped halfway.
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_audio_driver_t* driver_ = nullptr;
};

} // namespace

std::unique_ptr<NoteSynthesizer> FluidSynthesizer::Open(QString const& soundFont, QString const& outputFile)
{
    routeFluidLog();
    auto synth = std::make_unique<FluidSynth>();
    if (!synth->open(soundFont, outputFile))
        return nullptr;
    return synth;
}

} // namespace ravik
