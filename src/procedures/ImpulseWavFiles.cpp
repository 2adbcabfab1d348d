/*
 * Moves a channel's slot-5 impulse curve to and from a WAV file through the injected dialogs,
 * converting with the ImpulseWavCurve helpers and reading or writing through the files layer.
 * Export checks the curve, derives its rate from the x axis, proposes a name from the chart text
 * and writes. Import reads the file first, asks before overwriting, then fills the curve and
 * renames the channel. Both refuse while a measurement runs and hold BusyWhile over the dialog and
 * the file work.
 */
#include "procedures/ImpulseWavFiles.h"

#include "core/ChartPort.h"
#include "core/CurveStore.h"
#include "core/Dialogs.h"
#include "core/Instrument.h"
#include "files/ImpulseWav.h"
#include "procedures/BusyWhile.h"
#include "procedures/ImpulseAcquisition.h"
#include "procedures/ImpulseMeasurement.h"
#include "procedures/ImpulseWavCurve.h"

#include <algorithm>
#include <filesystem>
#include <span>

namespace z5::procedures {

namespace {

// True for control bytes below 0x20 and for the nine listed characters; a NUL is caught by the
// byte test before the find.
bool unfitForFileName(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
}

// Strips spaces and dots from both ends only, so inner ones stay: " .a.b. " gives "a.b". Text made
// only of spaces and dots gives an empty string.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" .");
    const auto last = text.find_last_not_of(" .");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

} // namespace

// Replacement runs before trimming, so "Mid: L/R?" becomes "Mid_ L_R_.wav", and a text of only
// dots or spaces falls back, for channel 3, to "impulse3.wav".
std::string impulseWavName(const std::string& channelText, int channel) {
    std::string name = channelText;
    std::replace_if(name.begin(), name.end(), unfitForFileName, '_');
    name = trimmed(name);
    if (name.empty()) {
        name = "impulse" + std::to_string(channel);
    }
    return name + ".wav";
}

ImpulseWavFiles::ImpulseWavFiles(core::Instrument& instrument, core::Dialogs& ui,
                                 core::ChartPort& chart, WavFileDialogs& dialogs)
    : m_instrument(instrument), m_ui(ui), m_chart(chart), m_dialogs(dialogs) {}

bool ImpulseWavFiles::exportImpulse(int channel) {
    core::Instrument& in = m_instrument;
    const core::PDatentyp curve = in.messdata(channel, core::kSlotImpulse);
    // A missing curve or a running measurement returns false without any message.
    if (curve == nullptr || in.messenbusy) {
        return false;
    }
    // Below kLeastImpulsePoints the user is told the channel holds no data.
    if (curve->eintraege < kLeastImpulsePoints) {
        m_ui.message(core::MsgDlgType::Warning,
                     in.texts.translate("Selected channel without data", 0), core::kButtonOk);
        return false;
    }
    // The spans cover only the eintraege points in use, not the whole buffers.
    const std::span<const float> x(curve->xx.data(), curve->eintraege);
    const std::span<const float> y(curve->yy.data(), curve->eintraege);
    const std::optional<int> rate = impulseCurveRate(x);
    if (!rate) {
        core::FehlerMeldung(m_ui, "The impulse curve of channel " + std::to_string(channel) +
                                      " has no sample rate: its time axis does not grow.");
        return false;
    }
    // Set before the dialog opens, so the session counts as busy while the user chooses a file and
    // while it is written; released on every return after this line.
    const BusyWhile busy(in);
    const std::optional<std::string> path =
        m_dialogs.saveWavFile(in.Pfad[1], impulseWavName(m_chart.channelText(channel), channel));
    if (!path) {
        return false;
    }
    const std::string error = files::writeImpulseWav(*path, impulseCurveSamples(y), *rate);
    if (!error.empty()) {
        core::FehlerMeldung(m_ui, error);
        return false;
    }
    m_ui.showInfoLine(in.texts.pick("Saved: ", "Gespeichert: ") + *path + " (" +
                          std::to_string(*rate) + " Hz)",
                      core::InfoColour::Black);
    return true;
}

bool ImpulseWavFiles::importImpulse(int channel) {
    core::Instrument& in = m_instrument;
    const core::PDatentyp curve = in.messdata(channel, core::kSlotImpulse);
    if (curve == nullptr || in.messenbusy) {
        return false;
    }
    const BusyWhile busy(in);
    const std::optional<std::string> path = m_dialogs.openWavFile(in.Pfad[1]);
    if (!path) {
        return false;
    }
    const files::WavRead read = files::readImpulseWav(*path);
    // A file that reads but yields no samples or a rate of 0 or less counts as a failure; when the
    // reader gave no error text, a message naming the file is built.
    if (!read.signal || read.signal->samples.empty() || read.signal->sampleRate <= 0) {
        core::FehlerMeldung(m_ui, read.error.empty() ? "\"" + *path + "\" holds no samples."
                                                     : read.error);
        return false;
    }
    // Asked only after the file read well, so a bad file never prompts; an empty curve is replaced
    // without asking, and any answer but Yes leaves the curve as it was.
    if (!curve->isEmpty() && m_ui.message(core::MsgDlgType::Warning, in.texts.text(165),
                                          core::kButtonYes | core::kButtonNo) != core::kButtonYes) {
        return false;
    }
    const files::WavSignal& signal = *read.signal;
    // Samples beyond kMaxCurvePoints are dropped; the note at the end says so.
    const std::size_t count = std::min<std::size_t>(signal.samples.size(), core::kMaxCurvePoints);
    curve->clear(kImpulseUnit);
    impulseCurveFromSamples(std::span<const float>(signal.samples).first(count), signal.sampleRate,
                            std::span<float>(curve->xx).first(count),
                            std::span<float>(curve->yy).first(count));
    curve->setCount(count);
    in.aenderungsflag = true;
    // The stem is the file name without folder and extension: ".../room a.wav" gives "room a".
    m_chart.setChannelText(channel, std::filesystem::path(*path).stem().string(),
                           core::kSlotImpulse);
    std::string note = *path + ": " + std::to_string(count) + " samples at " +
                       std::to_string(signal.sampleRate) + " Hz";
    if (count < signal.samples.size()) {
        note += ", the first of " + std::to_string(signal.samples.size());
    }
    m_ui.showInfoLine(note, count < signal.samples.size() ? core::InfoColour::Yellow
                                                          : core::InfoColour::Black);
    return true;
}

} // namespace z5::procedures
