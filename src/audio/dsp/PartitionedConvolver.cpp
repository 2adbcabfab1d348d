/*
 * Builds the spectra of a FIR's partitions once, then streams a convolution through them.
 * PartitionedFir cuts the taps into ceil(L/P) blocks and keeps each block's 2P-point spectrum,
 * plus the first P taps reversed for the direct path. process() writes input into the current half
 * of a 2P-sample pair and outputs, per block, partition 0 applied to the newest samples
 * (directHead or fftHead) plus a tail that later partitions contributed from past input. advance()
 * runs each time P samples have arrived: it stores the completed pair's spectrum in a ring and
 * builds the next tail spectrum.
 */
#include "audio/dsp/PartitionedConvolver.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace z5::audio::dsp {

namespace {

// acc += a * b over `count` bins of split complex values.
void multiplyAccumulate(const double* aRe, const double* aIm, const double* bRe, const double* bIm,
                        double* accRe, double* accIm, std::size_t count) {
    // Complex product (a.re + i a.im)(b.re + i b.im) added bin by bin; only bins 0 .. P are held,
    // since the others are conjugates for real signals.
    for (std::size_t k = 0; k < count; ++k) {
        accRe[k] += aRe[k] * bRe[k] - aIm[k] * bIm[k];
        accIm[k] += aRe[k] * bIm[k] + aIm[k] * bRe[k];
    }
}

} // namespace

PartitionedFir::PartitionedFir(std::span<const double> fir, std::size_t partition)
    : m_partition(partition), m_count(0), m_bins(partition + 1) {
    if (fir.empty()) {
        throw std::invalid_argument("PartitionedFir: the FIR has no taps");
    }
    if (partition < 2 || partition > RealFft::kMaxSize / 2 || !std::has_single_bit(partition)) {
        throw std::invalid_argument("PartitionedFir: the partition must be a power of two");
    }
    // Ceiling division: 2500 taps with P = 1024 give 3 partitions, the last holding 452 taps
    // followed by zeros.
    m_count = (fir.size() + partition - 1) / partition;
    const RealFft fft(2 * partition);
    m_re.resize(m_count * m_bins);
    m_im.resize(m_count * m_bins);
    std::vector<double> taps(2 * partition);
    for (std::size_t m = 0; m < m_count; ++m) {
        const std::size_t first = m * partition;
        const std::size_t count = std::min(partition, fir.size() - first);
        // The whole 2P buffer is cleared each time, so the upper half stays zero and the circular
        // 2P-point product equals linear convolution over the output half; the last partition's
        // missing taps also read zero.
        std::fill(taps.begin(), taps.end(), 0.0);
        std::copy_n(fir.begin() + static_cast<std::ptrdiff_t>(first), count, taps.begin());
        fft.forward(taps, std::span(m_re).subspan(m * m_bins, m_bins),
                    std::span(m_im).subspan(m * m_bins, m_bins));
    }
    m_headTaps.assign(partition, 0.0);
    std::copy_n(fir.begin(), std::min(partition, fir.size()), m_headTaps.begin());
    // Reversed so that directHead walks taps and input both forward, with taps[k] = h[P - 1 - k];
    // a FIR shorter than P ends up with its zeros at the front.
    std::reverse(m_headTaps.begin(), m_headTaps.end());
}

PartitionedConvolver::PartitionedConvolver(const PartitionedFir& fir)
    : m_fir(fir), m_fft(2 * fir.m_partition), m_partition(fir.m_partition), m_bins(fir.m_bins),
      m_pair(2 * m_partition), m_historyRe((fir.m_count - 1) * m_bins),
      m_historyIm((fir.m_count - 1) * m_bins), m_tailRe(m_bins), m_tailIm(m_bins),
      m_tail(m_partition), m_spectrumRe(m_bins), m_spectrumIm(m_bins), m_productRe(m_bins),
      m_productIm(m_bins), m_time(2 * m_partition) {
    reset();
}

void PartitionedConvolver::reset() {
    std::fill(m_pair.begin(), m_pair.end(), 0.0);
    std::fill(m_historyRe.begin(), m_historyRe.end(), 0.0);
    std::fill(m_historyIm.begin(), m_historyIm.end(), 0.0);
    std::fill(m_tailRe.begin(), m_tailRe.end(), 0.0);
    std::fill(m_tailIm.begin(), m_tailIm.end(), 0.0);
    std::fill(m_tail.begin(), m_tail.end(), 0.0);
    m_tailValid = true;
    m_fill = 0;
    m_newest = 0;
}

void PartitionedConvolver::process(std::span<const double> in, std::span<double> out) {
    if (in.size() != out.size()) {
        throw std::invalid_argument("PartitionedConvolver: input and output lengths differ");
    }
    std::size_t done = 0;
    while (done < in.size()) {
        // Takes no more than what completes the current partition, so a block never spans two
        // partitions; m_partition - m_fill is never 0 because advance() resets m_fill once it
        // reaches P.
        const std::size_t count = std::min(in.size() - done, m_partition - m_fill);
        std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(done), count,
                    m_pair.begin() + static_cast<std::ptrdiff_t>(m_partition + m_fill));
        const bool completes = m_fill + count == m_partition;
        // A completing block must go through fftHead, because advance() uses the pair spectrum
        // that fftHead leaves in m_spectrum.
        if (!completes && count <= kDirectHeadMax) {
            directHead(count, out.subspan(done, count));
        } else {
            fftHead(count, out.subspan(done, count));
        }
        m_fill += count;
        done += count;
        if (completes) {
            advance();
        }
    }
}

void PartitionedConvolver::directHead(std::size_t count, std::span<double> out) {
    const double inverseScale = 1.0 / static_cast<double>(2 * m_partition);
    // The time-domain tail is made once per partition, at the first direct block after advance():
    // the second half of the inverse of the tail spectrum is the past partitions' output for the
    // current P samples.
    if (!m_tailValid) {
        std::copy(m_tailRe.begin(), m_tailRe.end(), m_productRe.begin());
        std::copy(m_tailIm.begin(), m_tailIm.end(), m_productIm.begin());
        m_fft.inverse(m_productRe, m_productIm, m_time);
        for (std::size_t i = 0; i < m_partition; ++i) {
            m_tail[i] = m_time[m_partition + i] * inverseScale;
        }
        m_tailValid = true;
    }
    const double* taps = m_fir.m_headTaps.data();
    for (std::size_t s = 0; s < count; ++s) {
        const std::size_t i = m_fill + s;
        // sum over k of h[k] x[n - k]: the window ends at the new sample (pair index
        // partition + i) and starts partition - 1 samples earlier.
        const double* x = m_pair.data() + i + 1;
        double sum = 0.0;
        for (std::size_t k = 0; k < m_partition; ++k) {
            sum += taps[k] * x[k];
        }
        // Tail (partitions 1 onward, from completed input) plus head (partition 0 over the P
        // samples ending at sample i).
        out[s] = m_tail[i] + sum;
    }
}

void PartitionedConvolver::fftHead(std::size_t count, std::span<double> out) {
    const double inverseScale = 1.0 / static_cast<double>(2 * m_partition);
    // The rest of the current partition is still zero (cleared in advance()).
    m_fft.forward(m_pair, m_spectrumRe, m_spectrumIm);
    // The tail spectrum joins the head product before the single inverse, so the tail costs no
    // transform of its own.
    std::copy(m_tailRe.begin(), m_tailRe.end(), m_productRe.begin());
    std::copy(m_tailIm.begin(), m_tailIm.end(), m_productIm.begin());
    multiplyAccumulate(m_spectrumRe.data(), m_spectrumIm.data(), m_fir.m_re.data(),
                       m_fir.m_im.data(), m_productRe.data(), m_productIm.data(), m_bins);
    m_fft.inverse(m_productRe, m_productIm, m_time);
    for (std::size_t s = 0; s < count; ++s) {
        // Only the second half of the circular result is free of wrap-around; the inverse is
        // unscaled, hence the factor 1 / 2P.
        out[s] = m_time[m_partition + m_fill + s] * inverseScale;
    }
}

// The current partition is complete and m_spectrum holds its pair's spectrum (a completing
// block always goes through fftHead).
void PartitionedConvolver::advance() {
    const std::size_t slots = m_fir.m_count - 1;
    std::fill(m_tailRe.begin(), m_tailRe.end(), 0.0);
    std::fill(m_tailIm.begin(), m_tailIm.end(), 0.0);
    if (slots > 0) {
        // The ring advances first, then is written, so m_newest is the slot just filled; with
        // slots = 2 after reset the first call writes slot 1, and slot 0 still holds zeros for m =
        // 2.
        m_newest = (m_newest + 1) % slots;
        const auto at = static_cast<std::ptrdiff_t>(m_newest * m_bins);
        std::copy(m_spectrumRe.begin(), m_spectrumRe.end(), m_historyRe.begin() + at);
        std::copy(m_spectrumIm.begin(), m_spectrumIm.end(), m_historyIm.begin() + at);
        // Partition m of the FIR meets the pair that completed m - 1 partitions ago.
        for (std::size_t m = 1; m <= slots; ++m) {
            // Adding slots before subtracting keeps the unsigned index from wrapping: newest 0,
            // slots 3 and m = 2 give slot 2.
            const std::size_t slot = (m_newest + slots - (m - 1)) % slots;
            multiplyAccumulate(m_historyRe.data() + slot * m_bins,
                               m_historyIm.data() + slot * m_bins, m_fir.m_re.data() + m * m_bins,
                               m_fir.m_im.data() + m * m_bins, m_tailRe.data(), m_tailIm.data(),
                               m_bins);
        }
    }
    // With one partition the tail is always zero, and the m_tail zeroed by reset() stays correct;
    // otherwise directHead must rebuild it from the new spectrum.
    m_tailValid = slots == 0;
    // The completed partition becomes the previous half and the current half is zeroed, which
    // fftHead relies on for samples not yet received.
    std::copy(m_pair.begin() + static_cast<std::ptrdiff_t>(m_partition), m_pair.end(),
              m_pair.begin());
    std::fill(m_pair.begin() + static_cast<std::ptrdiff_t>(m_partition), m_pair.end(), 0.0);
    m_fill = 0;
}

} // namespace z5::audio::dsp
