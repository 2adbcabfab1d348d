/*
 * Checks fixed-point formatting. formatFixed rounds to the requested decimals and writes the
 * separator it is given. userDecimalSeparator and formatFixedForUser take the separator from the
 * numeric locale named by LC_ALL. The last test shows that formatFixed ignores the C library's
 * LC_NUMERIC setting.
 */
#include "core/NumberFormat.h"

#include <QString>
#include <clocale>
#include <gtest/gtest.h>

using namespace z5::core;

TEST(NumberFormat, FixedPointWithEitherSeparator) {
    struct Case {
        double value;
        int decimals;
        char separator;
        const char* expected;
    };
    // -12.346 at two decimals rounds to -12.35, 7.0 at zero decimals prints no separator, and
    // 1234.5 gets no thousands grouping.
    const Case cases[] = {
        {-12.346, 2, '.', "-12.35"}, {-12.346, 2, ',', "-12,35"}, {3.5, 2, ',', "3,50"},
        {0.0, 2, '.', "0.00"},       {1234.5, 1, ',', "1234,5"},  {7.0, 0, ',', "7"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatFixed(c.value, c.decimals, c.separator), c.expected) << c.value;
    }
}

TEST(NumberFormat, UserSeparatorFollowsTheNumericLocale) {
    // ctest runs this program under C.UTF-8 and under de_DE.UTF-8.
    const std::string locale = qEnvironmentVariable("LC_ALL").toStdString();
    // rfind with position 0 is a prefix test. Any locale other than de_DE or C skips instead of
    // failing.
    if (locale.rfind("de_DE", 0) == 0) {
        EXPECT_EQ(userDecimalSeparator(), ',');
        EXPECT_EQ(formatFixedForUser(-3.25, 2), "-3,25");
    } else if (locale.rfind("C", 0) == 0) {
        EXPECT_EQ(userDecimalSeparator(), '.');
        EXPECT_EQ(formatFixedForUser(-3.25, 2), "-3.25");
    } else {
        GTEST_SKIP() << "locale " << locale << " not covered";
    }
}

TEST(NumberFormat, IgnoresTheCLocale) {
    // Qt applications run with the user's C locale; printf-style formatting would follow it.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale with nullptr only queries, and its returned name is copied because the next
    // setlocale call may overwrite that buffer.
    const std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "de_DE.UTF-8 not generated";
    }
    // 2.25 is exact in binary, so the tie rounds to even and gives 2.2. The '.' stays even under
    // de_DE.
    EXPECT_EQ(formatFixed(2.25, 1, '.'), "2.2") << "round half to even on the binary value";
    EXPECT_EQ(formatFixed(-0.5, 2, '.'), "-0.50");
    std::setlocale(LC_NUMERIC, saved.c_str());
}
