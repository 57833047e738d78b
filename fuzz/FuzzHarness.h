// Pieces the file-reader fuzz targets share: the readers take file names, so each
// input is written to a scratch file first, and messages go nowhere.
#pragma once

#include "core/uDbl3D.h"
#include "core/uScReport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class TSilentReporter final : public TScReporter {
public:
    void ShowMessage(const std::string&) override { }
    void ShowWarnings(const std::string&) override { }
    void Beep() override { }
};

// A plain write: the atomic writer syncs to disk, which would slow every run a lot.
inline bool WriteFuzzInput(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

inline bool WithinBox(const TDbl3D& v, double lo, double hi)
{
    return v[0] >= lo && v[0] <= hi && v[1] >= lo && v[1] <= hi && v[2] >= lo && v[2] <= hi;
}
