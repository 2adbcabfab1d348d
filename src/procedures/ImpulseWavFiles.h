#pragma once

#include <optional>
#include <string>

namespace z5::core {
class ChartPort;
class Dialogs;
class Instrument;
} // namespace z5::core

namespace z5::procedures {

// The dialogs that name a WAV file: "Export WAV" (proposing a name, asking before it replaces
// a file) and "Import WAV". Nothing when cancelled.
class WavFileDialogs {
public:
    virtual ~WavFileDialogs() = default;
    virtual std::optional<std::string> saveWavFile(const std::string& folder,
                                                   const std::string& name) = 0;
    virtual std::optional<std::string> openWavFile(const std::string& folder) = 0;
};

// The file name an impulse curve is offered under: the channel's chart text with the
// characters a file name cannot hold replaced by "_", "impulse<channel>" when nothing is left,
// and ".wav".
std::string impulseWavName(const std::string& channelText, int channel);

// The impulse curve of a channel (data slot 5) written to and read from a WAV file: mono,
// 32-bit float at the curve's own rate; samples in full scale, the curve in % of it (see
// ImpulseWavCurve.h). The dialogs open in the measurement folder. Nothing runs while a
// measurement does, and the session counts as busy while a dialog is open. Main thread.
class ImpulseWavFiles {
public:
    ImpulseWavFiles(core::Instrument& instrument, core::Dialogs& ui, core::ChartPort& chart,
                    WavFileDialogs& dialogs);

    // "WAV export": the channel's impulse curve into the file the dialog names. False when
    // nothing was written: the curve holds fewer than 250 points ("Selected channel without
    // data"), its x axis has no rate, the user cancelled, or the write failed (reported,
    // naming the file; an old file stays as it was).
    bool exportImpulse(int channel);
    // "WAV import": the file the dialog names into the channel's impulse curve, after
    // "Overwrite existing data?" when the curve holds data. A file that cannot be read, or
    // holds no samples, is reported naming it and changes nothing. A file longer than a curve
    // holds gives its first kMaxCurvePoints samples, and the information line says so. The
    // channel's chart text becomes the file's name. True when the curve was replaced.
    bool importImpulse(int channel);

private:
    core::Instrument& m_instrument;
    core::Dialogs& m_ui;
    core::ChartPort& m_chart;
    WavFileDialogs& m_dialogs;
};

} // namespace z5::procedures
