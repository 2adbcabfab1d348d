#include "core/NumberFormat.h"

#include <QLocale>

namespace z5::core {

char userDecimalSeparator() {
    const QString separator = QLocale::system().decimalPoint();
    return (separator.size() == 1 && separator.at(0).unicode() < 0x80)
               ? static_cast<char>(separator.at(0).unicode())
               : '.';
}

std::string formatFixedForUser(double value, int decimals) {
    return formatFixed(value, decimals, userDecimalSeparator());
}

} // namespace z5::core
