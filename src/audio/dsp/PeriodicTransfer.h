#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

namespace z5::audio::dsp {

// The magnitude response of a linear system measured with a periodic stimulus of P samples
// (P a power of two): once the system has settled, every P consecutive recorded samples hold
// one period of the response, so the DFT of a recorded period divided by the DFT of the
// stimulus period gives H exactly at the bins k·rate/P, for any slope and without leakage
// (where the recording lies in time does not matter for |H|).
//
//   |H_k|^2 = |Y_k|^2 / |X_k|^2,  Y_k = mean over the recording's whole periods (coherent),
//
// averaged over recordings as power. Band values are the mean of |H|^2 over a frequency band,
// |H|^2 taken as a straight line between neighbouring bins, so a band narrower than a bin
// still reads the response at its place. Units: what the stimulus and recording are in (e.g.
// digits in per digit out). Main thread; buffers are allocated once per period length.
class PeriodicTransfer {
public:
    // Forgets the recordings added.
    void reset();
    // One period of the stimulus of the recordings added next, scaled by `scale` (e.g. digits
    // per unit); each recording may have a stimulus of its own. Bins where the stimulus
    // carries no power (DC) read 0. A period of another length resets the recordings.
    // Throws std::invalid_argument unless period.size() is a power of two >= 4.
    void setStimulus(std::span<const float> period, double scale);
    std::size_t period() const { return m_period; }

    // Adds one recording: its `periods` whole periods from sample `start` (which must lie in
    // the recording, else std::out_of_range), averaged coherently.
    void addRecording(std::span<const float> recording, std::size_t start, std::size_t periods);
    std::size_t recordings() const { return m_recordings; }

    // Mean |H|^2 over the recordings at bin k (0 .. P/2).
    double power(std::size_t k) const;
    // Mean of |H|^2 over [lowHz, highHz] for a recording made at `rate` Hz; the band is cut
    // to the bins there are (from bin 1 to P/2). 0 without recordings or for an empty band.
    double bandMean(double lowHz, double highHz, double rate) const;

private:
    std::size_t m_period = 0;
    std::size_t m_recordings = 0;
    std::vector<double> m_stimulusPower; // |X_k|^2, bins 0 .. P/2
    std::vector<double> m_powerSum;      // sum over recordings of |H_k|^2
    std::vector<std::complex<double>> m_work;
};

} // namespace z5::audio::dsp
