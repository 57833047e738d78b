// Command-line parsing of oriven-cli: options of one command with or without a
// value ("--zoom 64", "--zoom=64"), positional arguments, and the checked
// conversions of option texts. Wrong usage raises TCliUsageError.
#pragma once

#include "core/uScPrim.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Exit statuses of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1; // a file could not be read or written
inline constexpr int kExitUsage = 2;   // wrong usage

// Wrong usage: the message says what was wrong, the program exits with kExitUsage.
class TCliUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TCliOptionSpec {
    const char* Name; // with its dashes: "--zoom"
    bool TakesValue;
};

// The parsed arguments of one command. An option given twice keeps its last value.
class TCliArgs {
public:
    // Parses args (the words after the command name) against specs. "-h" stands for
    // "--help"; "--" makes every later word positional. Unknown options, a missing
    // value and a value given to a flag raise TCliUsageError.
    TCliArgs(const std::vector<std::string>& args, const std::vector<TCliOptionSpec>& specs);

    bool Has(std::string_view name) const;
    // The option's value, if it was given.
    std::optional<std::string> Value(std::string_view name) const;
    // Of "--on" and "--off", the one given last: true, false, or nothing.
    std::optional<bool> Switch(std::string_view on, std::string_view off) const;
    const std::vector<std::string>& Positional() const { return FPositional; }

private:
    struct TItem {
        std::string Name;
        std::string Value;
    };
    std::vector<TItem> FItems;
    std::vector<std::string> FPositional;
};

// Checked conversions of option texts; what names the option in the message.
double ParseDoubleArg(const std::string& text, double lo, double hi, const std::string& what);
int ParseIntArg(const std::string& text, int lo, int hi, const std::string& what);
// "WxH" with both parts whole numbers in lo .. hi.
void ParseSizeArg(
    const std::string& text, int lo, int hi, const std::string& what, int& width, int& height);
// "sphere", "torus", "plane", "cylinder" in any letter case, with allowAuto also
// "auto" (stAutoDetect).
TStitchType ParseStitchArg(const std::string& text, bool allowAuto);

// The options every writing command shares. CheckTgaSize refuses a "--tga-size"
// other than 64 or 128; TgaSize is that option, or the "Tga Size" setting;
// Overwrite is the "File OverWrite" setting or "--overwrite".
void CheckTgaSize(const TCliArgs& args);
int TgaSize(const TCliArgs& args);
bool Overwrite(const TCliArgs& args);
