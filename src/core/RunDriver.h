#pragma once

#include "core/UiPort.h"

#include <string>

namespace z5::audio::device {
class Mixer;
}

namespace z5::core {

class Instrument;
class ChartPort;
class AudioPort;
class LogSink;
class ProcedureRegistry;

// Turns a Start request into one measurement or a repeating series: the checks before a run,
// the busy state, mixer set-up, dispatch to the mode's procedure, repetition, ESC abort,
// signal-error reporting and the hand-over to the chart. Runs on the main thread; it pumps
// events through the UI port while it works, and ignores a second start while busy.
class RunDriver {
public:
    struct Ports {
        UiPort& ui;
        ChartPort& chart;
        AudioPort& audio;
        audio::device::Mixer& mixer;
        LogSink& log;
    };

    RunDriver(Instrument& instrument, const ProcedureRegistry& procedures, Ports ports);

    // The Start button's handler: Start up unchecks Auto Repeat; Start down starts a series
    // unless one is running.
    void MessTaste();
    // Performs a whole series for the current mode and channel.
    void MessenStart();
    // Shows the mode's connection hint (dialogs only when `MeldungOn1`) and returns its slot.
    int Modehinweis(int mindex, bool MeldungOn1);
    // The frequency inputs as integers, Hz (empty: 20 / 20000; not a number: reset to that).
    int Getfmin();
    int Getfmax();
    // Switches the mixers of every playback device (callback-host path only).
    void ASIOMixerAll(bool boPlayON, bool boRecOn);
    // Empties the FFT peak-hold curve (mode FFT with the peak view on).
    void FFT_ClearPeakMessung();
    // The information line; an empty text shows the default status text.
    void ShowInfoString(const std::string& st, InfoColour zeigecode);
    // Channel key: the next measurement goes into `channel`.
    void k1Click(int channel);
    // ESC: the current pass is the last one.
    void abortByUser();

private:
    bool runPass(int mode, int slot, int channel, int sampleRate, bool& procedureMissing);
    void showPassResult(int mode, int slot, int channel);
    void reportPass(int mode, bool ok, bool procedureMissing);
    void reportSeries(bool lastPassOk);
    void finishSeries(int mode);
    void checkFrequencyInputs();
    void setUpMixers(int mode);
    int readFrequency(bool upper);
    std::string microphoneInputText() const;
    std::string text(int number) const;

    Instrument& m_instrument;
    const ProcedureRegistry& m_procedures;
    Ports m_ports;
    bool m_starting = false; // inside MessenStart, including its dialogs before `messenbusy`
};

} // namespace z5::core
