#pragma once

#include "core/CurveRecord.h"
#include "procedures/ProcedureContext.h"
#include "procedures/ThdAnalysis.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace z5::core {
class ProcedureRegistry;
}

namespace z5::procedures {

// Shortest FFT of a distortion point, and how many bins the tone must lie above 0 Hz: at 16
// bins the Hann side lobes of the tone are far below the harmonics' bands.
inline constexpr std::uint32_t kThdMinFft = 4096;
inline constexpr double kThdMinToneBins = 16.0;

// FFT length for a distortion point at `f` Hz: the shortest power of two from 4096 on that
// puts the tone at least 16 bins up, at most 65536; "HQ" doubles it (up to 65536).
std::uint32_t thdFftLength(double f, std::uint32_t rate, bool hq);

// The harmonic chart channel k (2..6) shows: 2..9, or 0 when its selector is "off".
int harmonicOfChannel(const std::array<std::uint8_t, 7>& thd_xykanal_kx, int channel);

// Chart text of a distortion channel in the single-frequency view: "THD=0.10" for channel 1,
// "k3=0.10" for a harmonic channel (the value as shown, with 2 decimals).
std::string singleThdText(int harmonic, double shown, char separator);

// Distortion against frequency (mode THD): a stepped sine over the frequency displays' range
// (or at the lower frequency only, "Single"), and at each point the fundamental and its
// harmonics from a Hann-windowed spectrum of the recording. Data slot 4 of channel 1 gets the
// THD in percent, channels 2..6 the harmonic their selector assigns. Main thread; pumps
// events between points.
class ThdSweep {
public:
    explicit ThdSweep(ProcedureContext context);

    // The whole sweep; false when nothing could be measured, the input was overloaded (the
    // sweep ends there) or the user stopped it.
    bool Messenklirr_fft();
    // Output level of the tone, digits: the level slider's attenuation below the calibrated
    // level.
    std::uint16_t outputLevel() const;
    // Shows the distortion curves as the dB/% and Single choices say (`thd_dbClick`).
    void showCurves();

    void registerWith(core::ProcedureRegistry& registry);

private:
    bool measurePoint(std::uint32_t f);

    ProcedureContext m_context;
    std::unique_ptr<core::TDatentyp> m_spectrum; // 2|X| through the Hanning window
};

} // namespace z5::procedures
