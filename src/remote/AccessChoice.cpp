/*
 * Turns the stored access level and address into the selections the remote-access controls show,
 * and checks a typed address against the computer's own list; both are pure functions of the
 * values passed in.
 */
#include "remote/AccessChoice.h"

#include <algorithm>

namespace z5::remote {

AccessChoiceView accessChoiceView(int level, const std::string& address,
                                  const std::vector<std::string>& own) {
    AccessChoiceView view;
    // Levels outside 0..2 select no item, so the control shows its placeholder.
    view.levelItem = level >= 0 && level <= kAccessNetwork ? level : -1;
    view.addressShown = level == kAccessNetwork;
    const auto listed = std::find(own.begin(), own.end(), address);
    if (!address.empty() && listed != own.end()) {
        view.addressItem = static_cast<int>(listed - own.begin());
    }
    return view;
}

std::optional<std::string> ownAddressNamed(std::string_view typed,
                                           const std::vector<std::string>& own) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!typed.empty() && blank(typed.front())) {
        typed.remove_prefix(1);
    }
    while (!typed.empty() && blank(typed.back())) {
        typed.remove_suffix(1);
    }
    const auto listed = std::find(own.begin(), own.end(), typed);
    // Only spaces and tabs are trimmed; a text that is empty after trimming names nothing.
    if (typed.empty() || listed == own.end()) {
        return std::nullopt;
    }
    return *listed;
}

} // namespace z5::remote
