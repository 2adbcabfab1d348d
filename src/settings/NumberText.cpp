#include "settings/NumberText.h"

#include "core/NumberFormat.h"

#include <QLocale>
#include <QString>
#include <array>
#include <charconv>
#include <cmath>

namespace z5::settings {

namespace {

constexpr int kReaderPrecision = 8;
constexpr int kFloatstrsPrecision = 7;

std::optional<double> parseWith(QLocale locale, const std::string& text) {
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(QString::fromStdString(text), &ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::string floatToStrF(double value, int precision, int decimals, char separator) {
    return core::formatSignificant(value, precision, decimals, separator);
}

std::string floatstrs(double value, int decimals) {
    return floatToStrF(value, kFloatstrsPrecision, decimals, core::userDecimalSeparator());
}

std::optional<double> parseUserNumber(const std::string& text) {
    return parseWith(QLocale::system(), text);
}

std::string SetDecimalPoint(const std::string& text, int decimals) {
    for (const QLocale& locale : {QLocale::system(), QLocale(QLocale::German, QLocale::Germany),
                                  QLocale(QLocale::English, QLocale::UnitedStates)}) {
        if (const auto value = parseWith(locale, text)) {
            return floatToStrF(*value, kReaderPrecision, decimals, core::userDecimalSeparator());
        }
    }
    return "ERROR";
}

std::optional<double> readFieldNumber(const std::string& text, int decimals) {
    const std::string normalised = SetDecimalPoint(text, decimals);
    if (normalised == "ERROR") {
        return std::nullopt;
    }
    return parseUserNumber(normalised);
}

} // namespace z5::settings
