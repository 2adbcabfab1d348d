/*
 * Tests the number text helpers: SetDecimalPoint reads user input and returns it in the user's
 * decimal format, floatToStrF formats with a significant-digit limit and a given separator, and
 * floatstrs formats with the user's separator. inUserFormat turns expectations written with "."
 * into the current separator, so the same tables pass under a decimal point or a decimal comma
 * locale.
 */
#include "settings/NumberText.h"

#include "core/NumberFormat.h"

#include <gtest/gtest.h>

using namespace z5::settings;

namespace {

// The expected text written with "." and shown in the user's format.
std::string inUserFormat(std::string text) {
    // Only the separator changes. Signs, digits and an exponent letter pass unchanged.
    for (char& c : text) {
        if (c == '.') {
            c = z5::core::userDecimalSeparator();
        }
    }
    return text;
}

TEST(NumberText, SetDecimalPointReadsEveryCommonFormat) {
    // ctest runs this under C.UTF-8 (decimal point) and de_DE.UTF-8 (decimal comma).
    struct Case {
        const char* text;
        int decimals;
        const char* expected; // "." stands for the user's separator
    };
    // Both "," and "." are read as the decimal separator whatever the locale, surrounding blanks
    // are trimmed, and exponents are expanded, so "1e3" with 1 decimal gives 1000.0.
    const Case cases[] = {
        {"12,5", 2, "12.50"},    {"12.5", 2, "12.50"},     {"10", 2, "10.00"},
        {" 3.25 ", 4, "3.2500"}, {"-0,5", 2, "-0.50"},     {"1e3", 1, "1000.0"},
        {"0.333", 4, "0.3330"},  {"1000", 4, "1000.0000"}, {"-22", 2, "-22.00"},
        {"1,07", 6, "1.070000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SetDecimalPoint(c.text, c.decimals), inUserFormat(c.expected)) << c.text;
    }
}

TEST(NumberText, SetDecimalPointRejectsWhatNoFormatReads) {
    // Grouped thousands in either style, a second separator, infinity, NaN, a unit suffix and a
    // doubled sign all yield the text "ERROR".
    for (const char* text :
         {"", "abc", "1.000,5", "1,000.5", "12,5,3", "inf", "nan", "10 V", "--1"}) {
        EXPECT_EQ(SetDecimalPoint(text, 2), "ERROR") << '"' << text << '"';
    }
}

TEST(NumberText, FixedPointWithLimitedPrecision) {
    struct Case {
        double value;
        int precision;
        int decimals;
        const char* expected;
    };
    // The value is first cut to precision significant digits and then padded to decimals. For
    // example, 1234.5678 at 7 digits becomes 1234.568, which shows as 1234.5680 with 4 decimals,
    // and 0.000123456789 shows as 0.00012346 with 8 decimals.
    const Case cases[] = {
        {10.0, 8, 2, "10.00"},
        {1234.5678, 7, 2, "1234.57"},
        {1234.5678, 7, 4, "1234.5680"},
        {0.000123456789, 7, 8, "0.00012346"},
        {-17.0, 8, 2, "-17.00"},
        {31.62, 8, 0, "32"},
        {2.5, 7, 0, "2"},
        {0.0, 8, 4, "0.0000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(floatToStrF(c.value, c.precision, c.decimals, '.'), c.expected) << c.value;
    }
    EXPECT_EQ(floatToStrF(10.0, 8, 2, ','), "10,00");
}

TEST(NumberText, FloatstrsUsesSevenDigitsAndTheUsersSeparator) {
    EXPECT_EQ(floatstrs(1234.5678, 2), inUserFormat("1234.57"));
    EXPECT_EQ(floatstrs(0.1, 3), inUserFormat("0.100"));
    // 12345678.9 has eight integer digits, more than the seven floatstrs allows, so it switches to
    // exponent form.
    EXPECT_EQ(floatstrs(12345678.9, 1), inUserFormat("1.234568e+07"))
        << "more integer digits than the precision: scientific";
}

} // namespace
