#include "core/uNumText.h"

#include <charconv>
#include <cmath>

void AppendFixed(std::string& out, double value, int decimals)
{
    // to_chars is locale-independent and correctly rounded, like glibc's printf.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) {
        out += std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
        return;
    }
    out.append(buf, res.ptr);
}

std::string FormatShortest(double value)
{
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    if (res.ec != std::errc())
        return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    return std::string(buf, res.ptr);
}

std::string FormatFixed(double value, int decimals)
{
    std::string s;
    AppendFixed(s, value, decimals);
    return s;
}

static std::string_view TrimBlanks(std::string_view t)
{
    while (!t.empty() &&
        (t.front() == ' ' || t.front() == '\t' || t.front() == '\r' || t.front() == '\n'))
        t.remove_prefix(1);
    while (
        !t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n'))
        t.remove_suffix(1);
    return t;
}

bool ParseDouble(std::string_view text, double& value)
{
    text = TrimBlanks(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // from_chars takes a sign of its own, which must not follow the '+'.
        if (!text.empty() && text.front() == '-')
            return false;
    }
    if (text.empty())
        return false;
    double v = 0;
    auto res =
        std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    // from_chars also takes "nan" and "inf", which are no decimal numbers and which
    // no writer here produces; a NaN would slip through every range check.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool ParseInt(std::string_view text, long long& value)
{
    text = TrimBlanks(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // from_chars takes a sign of its own, which must not follow the '+'.
        if (!text.empty() && text.front() == '-')
            return false;
    }
    if (text.empty())
        return false;
    long long v = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size())
        return false;
    value = v;
    return true;
}
