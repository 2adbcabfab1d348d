#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace z5::core {

// Measurement modes (`LongModeIndex`).
inline constexpr int kModeAMPLA = 1;
inline constexpr int kModePHIA = 2;
inline constexpr int kModeAMPLE = 3;
inline constexpr int kModePHIE = 4;
inline constexpr int kModeZ = 5;
inline constexpr int kModeTHS = 6;
inline constexpr int kModeTHD = 7;
inline constexpr int kModeIS = 8;
inline constexpr int kModeFFT = 9;
inline constexpr int kModeSPL = 10;
inline constexpr int kModeEXTERN = 11;
inline constexpr int kModeRLC = 12;
inline constexpr int kModeCount = 12;

// Modes with a frequency range (all but RLC).
inline constexpr int kModesWithRange = 11;

// A mode tab's tag is its mode number plus this.
inline constexpr int kModeTabTagOffset = 200;

struct ModeInfo {
    int number;
    std::string_view word;       // remote-protocol and file word
    int slot;                    // data slot the mode writes (`Messdata_ModeIndex`)
    std::string_view tabCaption; // empty: reached only through the stored start mode
    int fminDefault;             // Hz; 0 for RLC, which has no range
    int fmaxDefault;
};

constexpr bool isValidMode(int mode) {
    return mode >= 1 && mode <= kModeCount;
}

// The table entry of a mode, or nullptr outside 1..12.
const ModeInfo* modeInfo(int mode);

// The tag of the tab that selects `mode` (mode + 200); 0 for a mode without a tab.
int modeTabTag(int mode);

// The mode a stored start mode opens with: the mode itself when it has a tab, else the
// acoustic response, whose tab the window shows first.
int startModeWithTab(int storedMode);

// The modes of the mode tabs, in page order; RLC, which the mode selection never shows by
// itself, stays last.
inline constexpr std::array<int, 9> kModeTabOrder = {1, 3, 5, 9, 6, 11, 8, 2, 12};

// The mode a `tMessmode.Index` text names: its first two characters as a decimal number
// ("9" and "09" both give 9). 0 when that is no mode.
int modeFromIndexText(std::string_view index);

// The mode of a mode word ("AMPLA" .. "RLC"); 0 when unknown. Case-sensitive.
int modeFromWord(std::string_view word);

// The per-mode frequency limits `ModeFmin` / `ModeFmax` (Hz) of modes 1..11.
class ModeLimits {
public:
    ModeLimits(); // the table defaults

    // 0 for a mode without a range.
    int ModeFmin(int mode) const;
    int ModeFmax(int mode) const;
    void setModeFmin(int mode, int hz);
    void setModeFmax(int mode, int hz);

    // The upper limits of an interface running at `sampleRate` Hz: half the rate, except the
    // acoustic response (21000 Hz, the top of its band bank) and the THD mode (a quarter of
    // the rate, so the harmonics it looks for stay below half the rate).
    void applyAcceptedSampleRate(int sampleRate);
    // No upper limit above `dwSystemfmax` (Hz, what the sound card path serves); an upper
    // limit below its mode's lower limit becomes 20000 Hz.
    void capAt(std::uint32_t dwSystemfmax);

private:
    static bool hasRange(int mode) { return mode >= 1 && mode <= kModesWithRange; }
    std::array<int, kModesWithRange + 1> m_fmin{}; // index 0 unused
    std::array<int, kModesWithRange + 1> m_fmax{};
};

} // namespace z5::core
