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
// How a series ended. The numbers are those of the remote query "ERROR?" and must not change.
enum class SeriesOutcome : int {
    Measured = 0,       // every pass gave its curve without a level error
    SignalLow = 1,      // a level error below the window ("Abort, signal low")
    SignalHigh = 2,     // a level error above the window ("Abort, signal high!")
    SignalError = 3,    // the procedure failed without a level direction ("Signal error ...")
    Aborted = 4,        // ESC ended the series
    StoppedByError = 5, // the device, an analysis or the procedure threw
    NotMeasured = 6,    // nothing was measured: no procedure for the mode, a refused start
    Pending = 7,        // set by the remote requests, never by the driver: requested, not ended
};

struct SeriesResult {
    SeriesOutcome outcome = SeriesOutcome::NotMeasured;
    std::string text; // the information line as the series left it
};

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
    // Performs a whole series for the current mode and channel. An exception of the device
    // layer, an analysis or a procedure ends the series with its text in the information line
    // (the curves of the failed pass are put back); it does not leave this function.
    void MessenStart();
    // Inside MessenStart: also during its checks and questions before `messenbusy` is set,
    // which pump events like the run itself.
    bool isStarting() const { return m_starting; }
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
    // How the last call of MessenStart ended (NotMeasured before the first).
    const SeriesResult& lastSeries() const { return m_lastSeries; }

private:
    // How one pass of the series ended.
    struct PassResult {
        bool ok = false;
        bool procedureMissing = false;
        bool failed = false; // the procedure, the device or the analysis threw
        std::string failure; // what it said
    };

    void runSeries();
    // No run: `why` goes to the information line, the log and the series result.
    void refuse(const std::string& why);
    PassResult runPass(int mode, int slot, int channel, int sampleRate);
    void showPassResult(int mode, int slot, int channel);
    void reportPass(int mode, const PassResult& pass);
    void reportSeries(bool lastPassOk);
    void showNotCalibrated();
    SeriesOutcome outcomeOf(const PassResult& pass) const;
    void finishSeries(int mode);
    // An error outside a pass (device set-up, mixers, chart): the run ends with its text.
    void endAfterError(const std::string& what);
    // The information line after an error; `error` is its text (empty: none known).
    void showFailure(const std::string& error);
    void checkFrequencyInputs();
    void setUpMixers(int mode);
    int readFrequency(bool upper);
    std::string microphoneInputText() const;
    std::string text(int number) const;

    Instrument& m_instrument;
    const ProcedureRegistry& m_procedures;
    Ports m_ports;
    bool m_starting = false; // inside MessenStart, including its dialogs before `messenbusy`
    int m_seriesMode = 0;    // the mode of the series in progress, for ending it after an error
    SeriesResult m_lastSeries;
    // The information line as the series last set it.
    std::string m_lastInfo;
    InfoColour m_lastInfoColour = InfoColour::Black;
};

} // namespace z5::core
