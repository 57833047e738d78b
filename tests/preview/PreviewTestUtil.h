// Shared fixtures of the preview tests: a project with images whose objects are
// made from grids the test writes, and settings restored after each test.
#pragma once

#include "core/uSettings.h"
#include "preview/uPreviewScene.h"
#include "project/uScObjects.h"

#include <gtest/gtest.h>

#include <string>

// A width x height grid in the grid's XZ plane (Y = y): columns run along X and
// rows along Z from -0.75 to 0.75, so in the preview it faces the starting camera
// with row 0 at the bottom.
inline TADbl3D FacingGrid(int width, int height, double y = 0.0)
{
    TADbl3D g;
    NewGrid(g, width, height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = {
                -0.75 + 1.5 * c / std::max(1, width - 1), y,
                -0.75 + 1.5 * r / std::max(1, height - 1)};
    return g;
}

inline QImage SolidImage(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

class TPreviewTest : public ::testing::Test {
protected:
    void SetUp() override { FSettings = Settings; }
    void TearDown() override { Settings = FSettings; }

    // A new object of the project on a prim of its own made from grid.
    TScObject& Add(const std::string& name, const TADbl3D& grid, TStitchType type = stPlane)
    {
        FPrims.AddLoaded(name, type, grid);
        TScPrim* prim = FPrims.FindByName(name);
        EXPECT_NE(prim, nullptr);
        TScObject* obj = FProject.AddObject(name, name, prim, type);
        EXPECT_NE(obj, nullptr);
        return *obj;
    }

    // Declared before the project, which holds prims of it until it is gone.
    TScPrims FPrims;
    TScObjects FProject{FPrims, true};

private:
    TSettings FSettings;
};
