// The one place where numbers become file text and file text becomes numbers:
// "." as decimal separator whatever the locale.
#pragma once

#include <string>
#include <string_view>

// Fixed notation with `decimals` digits after the point, as printf("%.*f").
std::string FormatFixed(double value, int decimals);
void AppendFixed(std::string& out, double value, int decimals);
// The shortest text that reads back as the same double ("0.5", "1e-09").
std::string FormatShortest(double value);
// Parses a whole decimal number (optional surrounding blanks, optional sign).
bool ParseDouble(std::string_view text, double& value);
bool ParseInt(std::string_view text, long long& value);
