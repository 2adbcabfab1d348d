/*
 * Accumulates a magnitude response from periodic recordings. setStimulus transforms one scaled
 * stimulus period and fixes P; addRecording averages a recording's whole periods, transforms them
 * and adds |Y_k / n|^2 / |X_k|^2 per bin; power and bandMean read the mean over recordings.
 * setStimulus must come before addRecording, which uses its period length and its work buffer.
 */
#include "audio/dsp/PeriodicTransfer.h"

#include "audio/dsp/ComplexFft.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace z5::audio::dsp {

void PeriodicTransfer::setStimulus(std::span<const float> period, double scale) {
    const std::size_t P = period.size();
    if (P < 4 || !ComplexFft::isValidSize(P)) {
        throw std::invalid_argument("PeriodicTransfer: the period must be a power of two >= 4");
    }
    // Only a change of length clears the sums, so recordings made with different stimuli of the
    // same length average together.
    if (P != m_period) {
        m_period = P;
        m_powerSum.assign(P / 2 + 1, 0.0);
        m_recordings = 0;
    }
    m_work.resize(P);
    for (std::size_t i = 0; i < P; ++i) {
        m_work[i] = {scale * static_cast<double>(period[i]), 0.0};
    }
    ComplexFft(P).forward(m_work);
    m_stimulusPower.assign(P / 2 + 1, 0.0);
    // Bin 0 stays 0, and addRecording skips bins whose stimulus power is zero, so those bins read
    // 0 instead of dividing by zero.
    for (std::size_t k = 1; k <= P / 2; ++k) {
        m_stimulusPower[k] = std::norm(m_work[k]);
    }
}

void PeriodicTransfer::reset() {
    std::fill(m_powerSum.begin(), m_powerSum.end(), 0.0);
    m_recordings = 0;
}

void PeriodicTransfer::addRecording(std::span<const float> recording, std::size_t start,
                                    std::size_t periods) {
    const std::size_t P = m_period;
    // P is 0 until setStimulus has run.
    if (P == 0 || periods == 0 || start + periods * P > recording.size()) {
        throw std::out_of_range("PeriodicTransfer: the periods do not lie in the recording");
    }
    // The periods summed sample by sample: in steady state they are equal, so the sum keeps
    // the response and averages what is not periodic (noise) down.
    std::fill(m_work.begin(), m_work.end(), std::complex<double>{});
    for (std::size_t j = 0; j < periods; ++j) {
        const float* x = recording.data() + start + j * P;
        for (std::size_t i = 0; i < P; ++i) {
            m_work[i] += static_cast<double>(x[i]);
        }
    }
    ComplexFft(P).forward(m_work);
    const double n = static_cast<double>(periods);
    for (std::size_t k = 1; k <= P / 2; ++k) {
        if (m_stimulusPower[k] > 0.0) {
            // Dividing by n turns the coherent sum into the mean period: 4 identical periods sum
            // to 4y, which gives y back.
            m_powerSum[k] += std::norm(m_work[k] / n) / m_stimulusPower[k];
        }
    }
    ++m_recordings;
}

double PeriodicTransfer::power(std::size_t k) const {
    if (m_recordings == 0 || k >= m_powerSum.size()) {
        return 0.0;
    }
    return m_powerSum[k] / static_cast<double>(m_recordings);
}

double PeriodicTransfer::bandMean(double lowHz, double highHz, double rate) const {
    if (m_recordings == 0 || rate <= 0.0) {
        return 0.0;
    }
    const double binHz = rate / static_cast<double>(m_period);
    const double last = static_cast<double>(m_period / 2);
    // In bins; DC carries no stimulus and is left out.
    const double low = std::clamp(lowHz / binHz, 1.0, last);
    const double high = std::clamp(highHz / binHz, 1.0, last);
    // Equal ends read the nearest bin; a reversed band or a NaN end gives 0.
    if (!(high > low)) {
        return high == low ? power(static_cast<std::size_t>(std::lround(low))) : 0.0;
    }
    const auto at = [this](double x) {
        const auto k = static_cast<std::size_t>(x);
        const double t = x - static_cast<double>(k);
        // The t == 0 case keeps the top bin from reading bin k + 1.
        return t == 0.0 ? power(k) : (1.0 - t) * power(k) + t * power(k + 1);
    };
    // The straight lines between bins integrated piece by piece (trapezoids are exact).
    double integral = 0.0;
    double from = low;
    while (from < high) {
        const double to = std::min(high, std::floor(from) + 1.0);
        integral += 0.5 * (at(from) + at(to)) * (to - from);
        from = to;
    }
    return integral / (high - low);
}

} // namespace z5::audio::dsp
