#pragma once

// The sections of the settings table, each adding its entries in load order (inside the
// settings library only).

#include "settings/SettingsTable.h"

#include <vector>

namespace z5::settings::entries {

// The program, the chart window, the microphone, the run panel, the modes' frequency limits
// and the signal modes' levels.
void addSystem(std::vector<SettingEntry>& t);
void addXy(std::vector<SettingEntry>& t);
void addMic(std::vector<SettingEntry>& t);
void addForm(std::vector<SettingEntry>& t);
void addFrequencyRanges(std::vector<SettingEntry>& t);
void addSignalModes(std::vector<SettingEntry>& t);

// The measurement modes' panels.
void addAmpla(std::vector<SettingEntry>& t);
void addAmple(std::vector<SettingEntry>& t);
void addPhase(std::vector<SettingEntry>& t);
void addImpedance(std::vector<SettingEntry>& t);
void addThd(std::vector<SettingEntry>& t);
void addImpulse(std::vector<SettingEntry>& t);
void addFft(std::vector<SettingEntry>& t);
void addThieleSmall(std::vector<SettingEntry>& t);
void addSpl(std::vector<SettingEntry>& t);

// The virtual bench.
inline constexpr const char* kBenchSection = "Bench";
void addBench(std::vector<SettingEntry>& t);

} // namespace z5::settings::entries
