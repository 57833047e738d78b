/*
 * Turns the words after a command name into options and positional arguments, and converts option
 * texts into checked numbers, sizes and stitching types. TCliArgs walks the words once against a
 * command's option specs and stores every option it meets, in order. Lookups that search from the
 * back therefore return the last value, while Has sees any occurrence. The free functions take a
 * text and its allowed range, and on bad input throw TCliUsageError naming the option and the
 * range as Range writes it. TgaSize and Overwrite read Settings, so they belong after the settings
 * are loaded; CheckTgaSize needs no settings and can run with the other usage checks.
 */
#include "app/cli/uCliArgs.h"

#include "core/uNumText.h"
#include "core/uSettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// This is a linear search by exact name, dashes included; if two specs share a name, the first one
// wins.
const TCliOptionSpec* FindSpec(const std::vector<TCliOptionSpec>& specs, std::string_view name)
{
    for (const TCliOptionSpec& s : specs)
        if (name == s.Name)
            return &s;
    return nullptr;
}

// Whole bounds are written without decimals and other bounds with three: Range(4, 256) gives "4 ..
// 256" and Range(0.5, 2) gives "0.500 .. 2".
std::string Range(double lo, double hi)
{
    return FormatFixed(lo, lo == std::floor(lo) ? 0 : 3) + " .. " +
        FormatFixed(hi, hi == std::floor(hi) ? 0 : 3);
}

} // namespace

TCliArgs::TCliArgs(const std::vector<std::string>& args, const std::vector<TCliOptionSpec>& specs)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Every word after "--" is positional, even one that starts with a dash. The constructor
        // returns at once, so "--" itself is stored nowhere.
        if (a == "--") {
            FPositional.insert(
                FPositional.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            return;
        }
        // A lone "-" and anything not starting with "-" is an argument; so are
        // negative numbers where a command expects them positionally.
        if (a.size() < 2 || a[0] != '-') {
            FPositional.push_back(a);
            continue;
        }
        // Only a double-dash word containing "=" is split, at its first "=": "--zoom=64" gives
        // name "--zoom" and value "64", and "--a=b=c" gives value "b=c". A single-dash word such
        // as "-z=1" is looked up whole.
        std::string name = a;
        std::optional<std::string> value;
        if (a == "-h")
            name = "--help";
        else if (const std::size_t eq = a.find('=');
                 a.starts_with("--") && eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
        }
        const TCliOptionSpec* option = FindSpec(specs, name);
        if (!option)
            throw TCliUsageError("unknown option \"" + name + "\"");
        // A value-taking option written without "=" takes the next word whatever it is, so "--zoom
        // --help" sets zoom to "--help". If the option is the last word, that is an error.
        if (option->TakesValue && !value) {
            if (i + 1 >= args.size())
                throw TCliUsageError("option \"" + name + "\" needs a value");
            value = args[++i];
        } else if (!option->TakesValue && value) {
            throw TCliUsageError("option \"" + name + "\" takes no value");
        }
        // Flags store an empty value, so Value on a given flag returns an empty string rather than
        // nothing.
        FItems.push_back({name, value.value_or(std::string())});
    }
}

bool TCliArgs::Has(std::string_view name) const
{
    return std::any_of(
        FItems.begin(), FItems.end(), [&](const TItem& i) { return i.Name == name; });
}

std::optional<std::string> TCliArgs::Value(std::string_view name) const
{
    // Searching from the back makes the last occurrence win: "--zoom 32 --zoom 64" gives "64".
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
        if (it->Name == name)
            return it->Value;
    return std::nullopt;
}

std::optional<bool> TCliArgs::Switch(std::string_view on, std::string_view off) const
{
    // The same last-wins rule applies across the two names: "--on --off --on" gives true.
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) {
        if (it->Name == on)
            return true;
        if (it->Name == off)
            return false;
    }
    return std::nullopt;
}

double ParseDoubleArg(const std::string& text, double lo, double hi, const std::string& what)
{
    double v = 0.0;
    // Besides parsing, the number must be finite and inside lo .. hi, with both ends allowed.
    if (!ParseDouble(text, v) || !std::isfinite(v) || v < lo || v > hi)
        throw TCliUsageError(
            what + " must be a number in " + Range(lo, hi) + ", not \"" + text + "\"");
    return v;
}

int ParseIntArg(const std::string& text, int lo, int hi, const std::string& what)
{
    long long v = 0;
    // Reading into long long lets a text beyond int be compared with the bounds before the
    // narrowing cast below.
    if (!ParseInt(text, v) || v < lo || v > hi)
        throw TCliUsageError(
            what + " must be a whole number in " + Range(lo, hi) + ", not \"" + text + "\"");
    return static_cast<int>(v);
}

void ParseSizeArg(
    const std::string& text, int lo, int hi, const std::string& what, int& width, int& height)
{
    const std::size_t x = text.find_first_of("xX");
    long long w = 0;
    long long h = 0;
    // ParseInt accepts blanks and a sign; a size is bare digits on both sides.
    const auto digits = [](std::string_view s) {
        return !s.empty() &&
            std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // The text is split at the first x or X, and both sides must be bare digits within range.
    // "64x16" gives 64 and 16, while "64x16x2", "+64x16" and "64 x 16" are refused.
    if (x == std::string::npos || !digits(std::string_view(text).substr(0, x)) ||
        !digits(std::string_view(text).substr(x + 1)) || !ParseInt(text.substr(0, x), w) ||
        !ParseInt(text.substr(x + 1), h) || w < lo || w > hi || h < lo || h > hi)
        throw TCliUsageError(what + " must be WIDTHxHEIGHT with each part in " + Range(lo, hi) +
            ", not \"" + text + "\"");
    width = static_cast<int>(w);
    height = static_cast<int>(h);
}

TStitchType ParseStitchArg(const std::string& text, bool allowAuto)
{
    std::string t = text;
    // Each byte is lower-cased through unsigned char, because tolower on a negative char is
    // undefined. The error message still quotes the text as given.
    std::transform(t.begin(), t.end(), t.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (t == "sphere")
        return stSphere;
    if (t == "torus")
        return stTorus;
    if (t == "plane")
        return stPlane;
    if (t == "cylinder")
        return stCylinder;
    if (allowAuto && t == "auto")
        return stAutoDetect;
    throw TCliUsageError("unknown stitching type \"" + text + "\" (sphere, torus, plane, cylinder" +
        (allowAuto ? ", auto)" : ")"));
}

void CheckTgaSize(const TCliArgs& args)
{
    // The text is compared exactly, so "128" passes but "0128" is refused.
    if (const auto v = args.Value("--tga-size"); v && *v != "64" && *v != "128")
        throw TCliUsageError("--tga-size must be 64 or 128, not \"" + *v + "\"");
}

int TgaSize(const TCliArgs& args)
{
    // Any given text other than "128" maps to 64; this relies on CheckTgaSize having refused every
    // other text earlier.
    if (const auto v = args.Value("--tga-size"))
        return *v == "128" ? 128 : 64;
    return Settings.TgaSize;
}

bool Overwrite(const TCliArgs& args)
{
    // The flag can only turn overwriting on; it cannot switch off the setting.
    return Settings.FileOverWrite || args.Has("--overwrite");
}
