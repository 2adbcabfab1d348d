#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the remote access controls show and take: plain C++, any thread.
namespace z5::remote {

inline constexpr const char* kSelectLevel = "Select a level";
inline constexpr const char* kSelectAddress = "Select new IP";
inline constexpr int kAccessNetwork = 2; // the level that also listens on an own address

struct AccessChoiceView {
    int levelItem = -1;        // 0 "Off", 1 "PC only", 2 "Network"; -1 shows kSelectLevel
    bool addressShown = false; // the address choice, at level "Network" only
    int addressItem = -1;      // of the own addresses; -1 shows kSelectAddress
};

// The controls for a stored `level` and `address` among the computer's `own` addresses.
AccessChoiceView accessChoiceView(int level, const std::string& address,
                                  const std::vector<std::string>& own);

// The own address a typed text names (blanks around it ignored); nothing when it is none.
std::optional<std::string> ownAddressNamed(std::string_view typed,
                                           const std::vector<std::string>& own);

} // namespace z5::remote
