#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace z5::procedures {

// One choice of the acoustic response: Q analysis bands per octave, N noise recordings.
struct AmplaPair {
    std::uint8_t Q = 15;
    std::uint8_t N = 2;
};

// The six choices of the points-per-octave list and the items the choice shows.
struct AmplaSettingsTable {
    std::array<AmplaPair, 6> pairs{};
    std::array<std::string, 6> items; // the Q texts, as the list writes them
};

// The list the program ships with ("po.lst"); also what stands when no list is found.
AmplaSettingsTable defaultAmplaSettings();

// Reads a points-per-octave list: one "Q;N;" pair per line, at most six lines. A line that
// does not parse gives (15, 2) and the item "15"; entries beyond the list's lines keep the
// shipped pairs, so every item of the choice stays measurable.
AmplaSettingsTable parseAmplaSettings(std::string_view text);

} // namespace z5::procedures
