// Shared fixtures of the project tests: grids, prims placed in a cache by hand,
// a reporter that records, and settings restored after each test.
#pragma once

#include "core/uScError.h"
#include "core/uScReport.h"
#include "core/uSettings.h"
#include "project/uScObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A width x height grid whose point (r, c) is a distinct point of the sculpt range.
inline TADbl3D TestGrid(int width, int height)
{
    TADbl3D g;
    NewGrid(g, width, height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = {
                -0.9 + 1.8 * c / std::max(1, width - 1), -0.9 + 1.8 * r / std::max(1, height - 1),
                0.1 * ((r + c) % 5) - 0.2};
    return g;
}

// The prim that AddLoaded put into cache under name (RefCount 0).
inline TScPrim& LoadedPrim(
    TScPrims& cache, const std::string& name, TStitchType type, const TADbl3D& grid)
{
    cache.AddLoaded(name, type, grid);
    TScPrim* prim = nullptr;
    for (int i = 0; i < cache.Count(); ++i)
        if (cache[i].FileName == name)
            prim = &cache[i];
    EXPECT_NE(prim, nullptr);
    return *prim;
}

class TRecordingReporter final : public TScReporter {
public:
    TRecordingReporter() { SetReporter(this); }
    ~TRecordingReporter() override { SetReporter(nullptr); }
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    void ShowWarnings(const std::string& text) override { Warnings.push_back(text); }
    void Beep() override { ++Beeps; }

    std::vector<std::string> Messages;
    std::vector<std::string> Warnings;
    int Beeps = 0;
};

// Keeps the global settings and the current view side of one test from the next.
class TProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSettings = Settings;
        FSide = CurrentSide;
        SelectSide(0);
    }
    void TearDown() override
    {
        Settings = FSettings;
        CurrentSide = FSide;
    }

private:
    TSettings FSettings;
    TViewSide FSide;
};

inline bool Near3(const TDbl3D& a, const TDbl3D& b, double eps = 1e-9)
{
    return std::abs(a[0] - b[0]) <= eps && std::abs(a[1] - b[1]) <= eps &&
        std::abs(a[2] - b[2]) <= eps;
}
