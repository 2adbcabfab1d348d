#include "core/NumberFormat.h"

#include <cstdlib>
#include <locale>
#include <stdexcept>

namespace z5::core {

namespace {

// The name of the user's numeric locale, as the environment gives it.
std::string numericLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "C";
}

char separatorOf(const std::string& localeName) {
    try {
        const std::locale user(localeName);
        const char separator = std::use_facet<std::numpunct<char>>(user).decimal_point();
        return static_cast<unsigned char>(separator) < 0x80 ? separator : '.';
    } catch (const std::runtime_error&) {
        return '.'; // a locale the system does not have
    }
}

} // namespace

char userDecimalSeparator() {
    // Making a locale costs microseconds and numbers are formatted by the thousand: the
    // separator is looked up again only when the environment names another locale.
    thread_local std::string lastName;
    thread_local char lastSeparator = '.';
    const std::string name = numericLocaleName();
    if (name != lastName) {
        lastSeparator = separatorOf(name);
        lastName = name;
    }
    return lastSeparator;
}

std::string formatFixedForUser(double value, int decimals) {
    return formatFixed(value, decimals, userDecimalSeparator());
}

} // namespace z5::core
