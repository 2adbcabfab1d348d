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

// The value rounded to `precision` significant decimal digits.
double roundToSignificant(double value, int precision) {
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::scientific, precision - 1);
    double rounded = value;
    if (error == std::errc()) {
        std::from_chars(buffer.data(), end, rounded);
    }
    return rounded;
}

} // namespace

std::string floatToStrF(double value, int precision, int decimals, char separator) {
    if (!std::isfinite(value)) {
        return core::formatFixed(value, decimals, separator);
    }
    const double magnitude = std::fabs(value);
    const int integerDigits =
        magnitude < 1.0 ? 1 : static_cast<int>(std::floor(std::log10(magnitude))) + 1;
    if (integerDigits > precision) {
        std::array<char, 64> buffer{};
        const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                                std::chars_format::scientific, precision - 1);
        std::string text(buffer.data(), error == std::errc() ? end : buffer.data());
        if (const auto dot = text.find('.'); dot != std::string::npos) {
            text[dot] = separator;
        }
        return text;
    }
    return core::formatFixed(roundToSignificant(value, precision), decimals, separator);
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

} // namespace z5::settings
