/*
 * Maps each correction kind to a file, channel and slot, and loads or writes those files.
 * LadeKorrektur reads the file into the instrument's correction curve. It falls back to a neutral
 * curve when the file is missing, unreadable or empty for the slot, carries another sample rate,
 * or, for the system kind, lacks the periodic-noise tag. writeCorrection merges a new curve into
 * the file's existing content. Both keep the tag, built from the audio interface's sample rate, in
 * the sttag of channel 1 of the slot, so after a rate change old files are refused until they are
 * written again.
 */
#include "procedures/Corrections.h"

#include "core/CurveStore.h"
#include "core/Dialogs.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/NumberFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>

namespace z5::procedures {

namespace {

// Frequencies of the neutral curve: four points from 9 Hz to 99 kHz, all given the same value.
constexpr std::array<float, 4> kNeutralHz = {9.0f, 10000.0f, 22000.0f, 99000.0f};
constexpr std::string_view kRateTag = "fs=";
constexpr std::string_view kPeriodicNoiseTag = "noise=periodic";

int rateOf(const core::Instrument& instrument) {
    return instrument.inidata.ActiveAudioInterface.iSamplerate;
}

} // namespace

CorrectionPlace correctionPlace(int kind, int amplaItem) {
    // The points-per-octave item picks the channel for kal.dat and mcin.dat. Item 0 is channel 1,
    // a negative item also gives channel 1, and an item past the last gives the last channel. An
    // unknown kind gives a default place.
    const int itemChannel = std::clamp(amplaItem, 0, core::kChannelCount - 1) + 1;
    switch (kind) {
    case kCorrectionSystem:
        return {"kal.dat", itemChannel, 1};
    case kCorrectionMic:
        return {"mic_default.tec", 1, 1};
    case kCorrectionPhase:
        return {"phi_e.dat", 1, 3};
    case kCorrectionZ:
        return {"z.dat", 1, 2};
    case kCorrectionAe:
        return {"ae.dat", 1, 1};
    case kCorrectionMicPhase:
        return {"mic_default.tec", 2, 1};
    case kCorrectionMicInput:
        return {"mcin.dat", itemChannel, 1};
    default:
        return {};
    }
}

// Neutral is 1 for the gain kind, which is a divisor, and 0 for the others. The tag is cleared, so
// the curve carries no sample rate.
void setNeutral(core::TDatentyp& curve, int kind) {
    const float y = kind == kCorrectionAe ? 1.0f : 0.0f;
    for (std::size_t i = 0; i < kNeutralHz.size(); ++i) {
        curve.xx[i] = kNeutralHz[i];
        curve.yy[i] = y;
    }
    curve.eintraege = static_cast<std::uint32_t>(kNeutralHz.size());
    curve.sttag.clear();
}

// For example 48000 with periodic noise gives "fs=48000 noise=periodic", and without it
// "fs=48000".
std::string correctionTag(int sampleRate, bool periodicNoise) {
    return std::string(kRateTag) + std::to_string(sampleRate) +
           (periodicNoise ? " " + std::string(kPeriodicNoiseTag) : std::string());
}

bool taggedPeriodicNoise(const std::string& tag) {
    return tag.find(kPeriodicNoiseTag) != std::string::npos;
}

// Reads the digits after the first "fs=", stopping at the space before any noise tag. A missing
// tag or missing digits give none, which the callers treat as matching any rate.
std::optional<int> taggedSampleRate(const std::string& tag) {
    const auto at = tag.find(kRateTag);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    int rate = 0;
    const char* first = tag.data() + at + kRateTag.size();
    const auto [end, error] = std::from_chars(first, tag.data() + tag.size(), rate);
    if (error != std::errc() || end == first) {
        return std::nullopt;
    }
    return rate;
}

Corrections::Corrections(core::Instrument& instrument, core::Dialogs& ui, core::LogSink& log)
    : m_instrument(instrument), m_ui(ui), m_log(log) {}

// The file lies in the first directory of Pfad; only the file part of the place names it.
std::string Corrections::path(int kind) const {
    const CorrectionPlace place = correctionPlace(kind, m_instrument.panel.trAmplaPo);
    return (std::filesystem::path(m_instrument.Pfad[0]) / place.file).string();
}

// unload sets the neutral curve without reading the file. Every failure below also leaves the
// target neutral, so a failed load never keeps a previous correction; false also covers a kind
// without a target curve.
bool Corrections::LadeKorrektur(int kind, bool unload) {
    core::TDatentyp* target = m_instrument.korrekturdata(kind);
    if (target == nullptr) {
        return false;
    }
    if (unload) {
        setNeutral(*target, kind);
        return true;
    }
    const CorrectionPlace place = correctionPlace(kind, m_instrument.panel.trAmplaPo);
    const std::string file = path(kind);
    const std::string where = ", Kanal=" + std::to_string(place.channel) +
                              " Mode=" + std::to_string(place.slot) + " Datei <" + file + ">";
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) {
        setNeutral(*target, kind);
        return false;
    }
    core::CurveStore store;
    files::FileTexts ignored; // a correction file's title and texts are not the user's chart
    if (files::readvardo(file, store, ignored).status != files::ReadStatus::Complete) {
        m_ui.message(core::MsgDlgType::Error, "Error: Read correction file <" + file + ">",
                     core::kButtonOk);
        m_log.InsertLogEntry(core::MsgDlgType::Error, "LadeKorrektur: Formatfehler  " + where);
        setNeutral(*target, kind);
        return false;
    }
    const core::TDatentyp& curve = *store(place.channel, place.slot);
    if (curve.eintraege == 0) {
        m_log.InsertLogEntry(core::MsgDlgType::Error, "LadeKorrektur: Keine Daten" + where);
        if (kind == kCorrectionSystem || kind == kCorrectionMicInput) {
            // The file is there but not for these points per octave: measuring without the
            // correction the user believes in would go unnoticed.
            m_ui.showInfoLine(place.file + " holds no correction for these points per octave: not "
                                           "applied. Calibrate again.",
                              core::InfoColour::Yellow);
        }
        setNeutral(*target, kind);
        return false;
    }
    // The tag is read from channel 1 of the slot, where writeCorrection stores it, even when the
    // data lie in another channel.
    const std::optional<int> rate = taggedSampleRate(store(1, place.slot)->sttag);
    if (rate && *rate != rateOf(m_instrument)) {
        const std::string warning = place.file + " was measured at " + std::to_string(*rate) +
                                    " Hz, the audio interface runs at " +
                                    std::to_string(rateOf(m_instrument)) +
                                    " Hz: not applied. Calibrate again.";
        m_log.InsertLogEntry(core::MsgDlgType::Warning, "LadeKorrektur: " + warning);
        m_ui.showInfoLine(warning, core::InfoColour::Yellow);
        setNeutral(*target, kind);
        return false;
    }
    // Only the system kind must carry the periodic-noise tag; the other kinds load without it.
    if (kind == kCorrectionSystem && !taggedPeriodicNoise(store(1, place.slot)->sttag)) {
        const std::string warning = place.file +
                                    " was measured with the former noise analysis: not applied. "
                                    "Calibrate again.";
        m_log.InsertLogEntry(core::MsgDlgType::Warning, "LadeKorrektur: " + warning);
        m_ui.showInfoLine(warning, core::InfoColour::Yellow);
        setNeutral(*target, kind);
        return false;
    }
    target->copyFrom(curve);
    if (kind == kCorrectionAe) {
        // A divisor: a zero or negative gain would wreck every reading; it counts as 1.
        for (std::uint32_t i = 0; i < target->eintraege; ++i) {
            target->yy[i] = target->yy[i] > 0.0f ? target->yy[i] : 1.0f;
        }
    }
    return true;
}

// An existing file is read again and keeps its other curves, so writing kal.dat for one
// points-per-octave item leaves the other items' channels in place. If the file cannot be read, or
// its tag names another rate or another noise analysis, all curves and texts are dropped first. A
// file without a rate tag counts as matching.
files::SaveResult Corrections::writeCorrection(int kind, const core::TDatentyp& curve,
                                               bool periodicNoise) {
    const CorrectionPlace place = correctionPlace(kind, m_instrument.panel.trAmplaPo);
    const std::string file = path(kind);
    const std::string tag = correctionTag(rateOf(m_instrument), periodicNoise);
    core::CurveStore store;
    files::FileTexts texts;
    std::error_code missing;
    if (std::filesystem::exists(file, missing)) {
        // What the file held stays, unless it belongs to another sample rate or analysis.
        const bool read =
            files::readvardo(file, store, texts).status == files::ReadStatus::Complete;
        const std::string stored = store(1, place.slot)->sttag;
        if (!read ||
            taggedSampleRate(stored).value_or(rateOf(m_instrument)) != rateOf(m_instrument) ||
            taggedPeriodicNoise(stored) != periodicNoise) {
            for (int channel = 1; channel <= core::kChannelCount; ++channel) {
                for (int slot = 1; slot <= core::kSlotCount; ++slot) {
                    store(channel, slot)->clear(static_cast<std::uint8_t>(slot));
                }
            }
            texts = {};
        }
    }
    // The tag is set after the copy, so channel 1 of the slot always ends with the current rate
    // and analysis.
    store(place.channel, place.slot)->copyFrom(curve);
    store(1, place.slot)->sttag = tag;
    texts.title = place.file;
    // Written with the user's decimal separator, under the file name as its title.
    return files::Writevardo(file, store, texts, core::userDecimalSeparator());
}

} // namespace z5::procedures
