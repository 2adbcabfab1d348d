#pragma once

#include "audio/dsp/RealFft.h"

#include <cstddef>
#include <span>
#include <vector>

namespace z5::audio::dsp {

// A long FIR cut into partitions of P samples (the last one zero-padded), each kept as the
// spectrum of its 2P-point zero-padded real FFT, for uniformly partitioned convolution. Built
// once and shared (read-only) by any number of PartitionedConvolver streams.
class PartitionedFir {
public:
    static constexpr std::size_t kDefaultPartition = 1024;

    // `fir`: at least one tap; `partition`: a power of two from 2 to RealFft::kMaxSize / 2.
    // Otherwise std::invalid_argument.
    explicit PartitionedFir(std::span<const double> fir, std::size_t partition = kDefaultPartition);

    std::size_t partition() const { return m_partition; }
    std::size_t partitions() const { return m_count; }

private:
    friend class PartitionedConvolver;

    std::size_t m_partition;
    std::size_t m_count;
    std::size_t m_bins;             // P + 1
    std::vector<double> m_re;       // partitions x bins, partition m at m x bins
    std::vector<double> m_im;       // the same
    std::vector<double> m_headTaps; // taps 0 .. P-1, last first
};

// Streaming linear convolution with a PartitionedFir, without added latency:
//   y[t] = sum_{k=0}^{L-1} h[k] x[t - k],   x = 0 before the stream starts (or reset()),
// for blocks of any size: the concatenated outputs are the convolution of the concatenated
// inputs, whatever the split. Uniformly partitioned overlap-save: the partitions from the
// second on meet complete past input partitions (one spectrum product each, when an input
// partition completes); the first partition meets the current one through a 2P-point FFT, or
// for a few new samples (up to kDirectHeadMax) as a direct dot product. Both give the direct
// sum up to double rounding (about 1e-15 of sum |h| max |x|).
//
// Keeps a reference to the FIR, which must outlive it. Allocates only in the constructor.
// Not thread-safe; one instance per stream.
class PartitionedConvolver {
public:
    static constexpr std::size_t kDirectHeadMax = 32;

    explicit PartitionedConvolver(const PartitionedFir& fir);

    // Back to the state before the first sample: silence in the past.
    void reset();
    // `in` and `out` of the same length (else std::invalid_argument); they must not overlap.
    void process(std::span<const double> in, std::span<double> out);

private:
    void directHead(std::size_t count, std::span<double> out);
    void fftHead(std::size_t count, std::span<double> out);
    void advance();

    const PartitionedFir& m_fir;
    RealFft m_fft;
    std::size_t m_partition;
    std::size_t m_bins;
    std::vector<double> m_pair;                   // previous and current input partition
    std::vector<double> m_historyRe, m_historyIm; // spectra of the last partitions - 1 pairs
    std::vector<double> m_tailRe, m_tailIm;       // this partition's output from the past
    std::vector<double> m_tail;                   // the same in time, when m_tailValid
    bool m_tailValid = true;
    std::vector<double> m_spectrumRe, m_spectrumIm; // the current pair's spectrum
    std::vector<double> m_productRe, m_productIm;   // an output spectrum (consumed)
    std::vector<double> m_time;                     // an output block of 2P samples
    std::size_t m_fill = 0;                         // samples of the current partition received
    std::size_t m_newest = 0;                       // ring slot of the latest completed pair
};

} // namespace z5::audio::dsp
