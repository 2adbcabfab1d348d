/*
 * Holds the table of the twelve measurement modes and answers lookups on it by number, tab tag,
 * index text and word. ModeLimits starts from the table's default ranges for modes 1..11. The
 * sample rate then reshapes them: applyAcceptedSampleRate sets the upper limits, and capAt clamps
 * them to what the sound path serves.
 */
#include "core/Modes.h"

#include "core/ParseNumber.h"

#include <algorithm>

namespace z5::core {

namespace {
// Entry i holds mode i + 1, so lookups index with mode - 1. An entry with an empty caption gets no
// tab tag.
constexpr std::array<ModeInfo, kModeCount> kModes = {{
    {1, "AMPLA", 1, "Acoustical ", 20, 20000},
    {2, "PHIA", 3, "Phase ac.", 20, 20000},
    {3, "AMPLE", 1, "Electrical", 20, 20000},
    {4, "PHIE", 3, "", 20, 20000},
    {5, "Z", 2, "Impedance Z", 20, 20000},
    {6, "THS", 2, "T-S", 20, 20000},
    {7, "THD", 4, "", 50, 20000},
    {8, "IS", 5, "Impulse", 20, 20000},
    {9, "FFT", 1, "FFT / THD", 20, 20000},
    {10, "SPL", 6, "", 20, 20000},
    {11, "EXTERN", 1, "External", 20, 20000},
    {12, "RLC", 2, "RLC", 0, 0},
}};
} // namespace

const ModeInfo* modeInfo(int mode) {
    return isValidMode(mode) ? &kModes[mode - 1] : nullptr;
}

int modeTabTag(int mode) {
    const ModeInfo* info = modeInfo(mode);
    return (info != nullptr && !info->tabCaption.empty()) ? mode + kModeTabTagOffset : 0;
}

int startModeWithTab(int storedMode) {
    return modeTabTag(storedMode) != 0 ? storedMode : kModeAMPLA;
}

// substr takes fewer characters when the text is short: "9" gives 9 and "12x" gives 12, while ""
// fails parseNumber and gives 0.
int modeFromIndexText(std::string_view index) {
    const std::string_view head = index.substr(0, 2);
    int mode = 0;
    return parseNumber(head, mode) && isValidMode(mode) ? mode : 0;
}

int modeFromWord(std::string_view word) {
    const auto it = std::find_if(kModes.begin(), kModes.end(),
                                 [word](const ModeInfo& info) { return info.word == word; });
    return it == kModes.end() ? 0 : it->number;
}

ModeLimits::ModeLimits() {
    for (int mode = 1; mode <= kModesWithRange; ++mode) {
        m_fmin[mode] = kModes[mode - 1].fminDefault;
        m_fmax[mode] = kModes[mode - 1].fmaxDefault;
    }
}

int ModeLimits::ModeFmin(int mode) const {
    return hasRange(mode) ? m_fmin[mode] : 0;
}
int ModeLimits::ModeFmax(int mode) const {
    return hasRange(mode) ? m_fmax[mode] : 0;
}

void ModeLimits::setModeFmin(int mode, int hz) {
    if (hasRange(mode)) {
        m_fmin[mode] = hz;
    }
}

void ModeLimits::setModeFmax(int mode, int hz) {
    if (hasRange(mode)) {
        m_fmax[mode] = hz;
    }
}

// Index 0 is unused, so the fill starts at 1. At 48000 Hz every limit becomes 24000, then AMPLA is
// set to 21000 and THD is halved again to 12000.
void ModeLimits::applyAcceptedSampleRate(int sampleRate) {
    std::fill(m_fmax.begin() + 1, m_fmax.end(), sampleRate / 2);
    m_fmax[kModeAMPLA] = 21000;
    m_fmax[kModeTHD] /= 2;
}

void ModeLimits::capAt(std::uint32_t dwSystemfmax) {
    constexpr int kFallbackFmax = 20000; // Hz
    // Clamping to 0x7fffffff stops the cast to int from turning a huge dwSystemfmax into a
    // negative cap.
    const int cap = static_cast<int>(std::min<std::uint32_t>(dwSystemfmax, 0x7fffffff));
    for (int mode = 1; mode <= kModesWithRange; ++mode) {
        if (m_fmax[mode] >= 0 && m_fmax[mode] > cap) {
            m_fmax[mode] = cap;
        }
        // With a cap of 40 Hz, THD (lower limit 50) first drops to 40 and then falls back to
        // 20000.
        if (m_fmax[mode] < m_fmin[mode]) {
            m_fmax[mode] = kFallbackFmax;
        }
    }
}

} // namespace z5::core
