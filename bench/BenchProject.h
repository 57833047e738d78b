// The project the project benchmarks time: 32 objects, each on its own 33 x 33
// sphere-like prim (or side x side), placed and turned apart from each other.
#pragma once

#include "core/uSettings.h"
#include "project/uScObjects.h"

#include <cmath>
#include <string>

inline constexpr int kObjects = 32;
inline constexpr int kSide = 33;

inline TADbl3D BenchGrid(int seed, int side = kSide)
{
    TADbl3D g;
    NewGrid(g, side, side);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const double u = 2 * M_PI * c / (side - 1), v = M_PI * r / (side - 1);
            g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = {
                0.9 * std::sin(v) * std::cos(u), 0.9 * std::sin(v) * std::sin(u),
                0.9 * std::cos(v) + 0.01 * seed / kObjects};
        }
    return g;
}

// Fills an empty project with the benchmark objects (lifting "Max Objects").
inline void AddBenchObjects(TScPrims& prims, TScObjects& project, int side = kSide)
{
    Settings.MaxObjects = 0;
    for (int i = 0; i < kObjects; ++i) {
        const std::string name = "prim" + std::to_string(i) + ".tga";
        prims.AddLoaded(name, stSphere, BenchGrid(i, side));
        TScObject* obj = project.AddObject("", name, prims.FindByName(name), stSphere);
        obj->Position = {0.5 * i, 0.1 * i, 0};
        obj->SetRotation(QuatFromEulerDeg({3.0 * i, 5.0 * i, 7.0 * i}));
    }
}
