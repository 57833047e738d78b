/*
 * Checks the text helpers used for number I/O. FormatFixed must give the same output as printf
 * "%.*f", including exact binary ties. ParseDouble and ParseInt accept only plain decimal text and
 * leave their output untouched when they reject it. LocaleGuard switches the C locale to one with
 * a decimal comma and restores it in its destructor. This shows the helpers keep '.' even where
 * printf does not.
 */
#include "core/uNumText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// Switches the C locale for one test and restores it afterwards.
class LocaleGuard {
public:
    // The name is copied into a std::string because setlocale may overwrite the buffer it returns
    // on a later call.
    LocaleGuard() : saved_(std::setlocale(LC_ALL, nullptr)) { }
    ~LocaleGuard() { std::setlocale(LC_ALL, saved_.c_str()); }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

    // Tries a few locales whose decimal separator is a comma; returns the one set, or "".
    std::string UseCommaLocale()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8",
                 "ru_RU.UTF-8", "nl_NL.UTF-8"}) {
            // A candidate is accepted only if setlocale succeeds and the locale really uses a
            // comma as its decimal point.
            if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',')
                return name;
        }
        // A candidate may have been set yet used '.', so the saved locale is restored before
        // reporting that none was found.
        std::setlocale(LC_ALL, saved_.c_str());
        return "";
    }

private:
    std::string saved_;
};

std::string Printf(double v, int decimals)
{
    // 512 bytes is enough for the largest case here, 1e20 with two decimals.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

TEST(NumText, FormatFixedMatchesPrintfIncludingTies)
{
    // Exact binary halves round to even in both; 1.005 and 2.675 lie just below
    // their halves in binary and round down.
    struct Case {
        double v;
        int decimals;
        const char* expected;
    } cases[] = {
        {0.125, 2, "0.12"},
        {0.375, 2, "0.38"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {-0.5, 0, "-0"},
        {1.005, 2, "1.00"},
        {2.675, 2, "2.67"},
        {0.0, 8, "0.00000000"},
        {-127.0 / 128, 8, "-0.99218750"},
        {1.0 / 3.0, 5, "0.33333"},
        {123456.789, 1, "123456.8"},
        {1e20, 2, "100000000000000000000.00"},
        {-2.0000000049999999, 8, "-2.00000000"},
        {0.001953125, 8, "0.00195312"},
        {0.005859375, 8, "0.00585938"},
        {-0.001953125, 8, "-0.00195312"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.expected, FormatFixed(c.v, c.decimals));
        // The output is compared both to the literal and to printf, so the two formatters have to
        // agree in the default locale.
        EXPECT_EQ(Printf(c.v, c.decimals), FormatFixed(c.v, c.decimals));
    }
    std::string s = "x=";
    // AppendFixed appends to the existing text and keeps the "x=" prefix.
    AppendFixed(s, 0.5, 3);
    EXPECT_EQ("x=0.500", s);
}

TEST(NumText, ParseDoubleAndInt)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", true, 1.5},
        {" -0.9921875\r\n", true, -0.9921875},
        {"+2", true, 2.0},
        {"1e-3", true, 0.001},
        {".5", true, 0.5},
        {"", false, 0},
        {"  ", false, 0},
        {"1,5", false, 0},
        {"1.5x", false, 0},
        {"nan", false, 0},
        {"inf", false, 0},
        {"-infinity", false, 0},
        {"1e999", false, 0},
        {"0x10", false, 0},
        {"+-1", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // Starting at −42 shows whether a failed parse wrote anything.
        double v = -42;
        EXPECT_EQ(c.ok, ParseDouble(c.text, v));
        EXPECT_EQ(c.ok ? c.value : -42, v); // untouched on failure
    }

    struct IntCase {
        const char* text;
        bool ok;
        long long value;
    } intCases[] = {
        {"42", true, 42},
        {" -7 ", true, -7},
        {"+3", true, 3},
        {"3.0", false, 0},
        {"", false, 0},
        {"+-3", false, 0},
        {"99999999999999999999", false, 0},
        {"12a", false, 0},
    };
    for (const auto& c : intCases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        long long v = -42;
        EXPECT_EQ(c.ok, ParseInt(c.text, v));
        EXPECT_EQ(c.ok ? c.value : -42, v);
    }
}

TEST(NumText, RoundTripOfEightDecimals)
{
    for (double v : {-0.9921875, 1.0, 0.123456789, -3.14159265, 100.5}) {
        double back = 0;
        ASSERT_TRUE(ParseDouble(FormatFixed(v, 8), back));
        // 0.5e-8 is half a unit in the eighth decimal, which is the most that rounding to eight
        // places can lose.
        EXPECT_NEAR(v, back, 0.5e-8);
    }
}

TEST(NumText, IndependentOfTheCLocale)
{
    LocaleGuard guard;
    const std::string name = guard.UseCommaLocale();
    if (name.empty())
        GTEST_SKIP()
            << "no locale with a decimal comma is installed (tried de_DE, fr_FR, ru_RU, nl_NL)";
    // printf now writes a comma; the file helpers must not.
    ASSERT_EQ("1,50", Printf(1.5, 2)) << name;
    EXPECT_EQ("1.50", FormatFixed(1.5, 2));
    EXPECT_EQ("-0.99218750", FormatFixed(-127.0 / 128, 8));
    double v = 0;
    EXPECT_TRUE(ParseDouble("0.25", v));
    EXPECT_EQ(0.25, v);
    EXPECT_FALSE(ParseDouble("0,25", v));
}

} // namespace
