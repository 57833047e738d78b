// Fixtures of the TSUCHI view and editing tests: a plane that faces the viewer of
// side 0, a sphere, a project to put them in, and the settings and view side of
// one test kept from the next.
#pragma once

#include "core/uSettings.h"
#include "edit/uTsuchiEdit.h"
#include "project/uScObjects.h"
#include "sculptfiles/uScPrimitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// Failure messages show a drag mode by its hit code.
inline void PrintTo(TDragMode mode, std::ostream* os)
{
    *os << static_cast<int>(mode);
}

inline std::size_t Ix(int i)
{
    return static_cast<std::size_t>(i);
}

// A w x h PLANE grid spanning the sculpt range in X (columns) and Z (rows), at
// sculpt Y = 0. Seen from side 0 at scale 1 and the origin, vertex (r, c) lies at
// view (-0.5 + c / (w - 1), 0.5 - r / (h - 1)): columns go right, rows go up, and
// the cells face the viewer.
inline TADbl3D FacingPlane(int w, int h)
{
    TADbl3D g;
    NewGrid(g, w, h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            g[Ix(r)][Ix(c)] = {kSculptMin + kSculptSpan * c / (w - 1), 0.0,
                kSculptMin + kSculptSpan * r / (h - 1)};
    return g;
}

// Where FacingPlane's vertex (r, c) shows on side 0 at scale 1 and the origin.
inline TDbl2D PlaneView(int w, int h, int r, int c)
{
    return {-0.5 + static_cast<double>(c) / (w - 1), 0.5 - static_cast<double>(r) / (h - 1)};
}

class TTsuchiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSettings = Settings;
        FSide = CurrentSide;
        SelectSide(0);
        Settings.PointerSize = 3;
        Settings.GridWidth = 0.25;
        Settings.GridRadian = 36;
        Settings.TsuchiSurface = true;
        Settings.ViewLevel = 1;
        Settings.EditLevel = 1; // no relocation unless a test asks for it
        Settings.RearrangeType = 1;
        Settings.ObjectResize = true;
        Settings.EditScaleFactor = 1.15;
        Settings.EditScaleMax = 100000.0;
        Settings.EditScaleMin = 64.0;
        Settings.MaxObjects = 0;
    }
    void TearDown() override
    {
        Settings = FSettings;
        CurrentSide = FSide;
    }

    TScPrim& Prim(const std::string& name, TStitchType type, const TADbl3D& grid)
    {
        FPrims.AddLoaded(name, type, grid);
        TScPrim* prim = FPrims.FindByName(name);
        EXPECT_NE(prim, nullptr);
        return *prim;
    }
    TScPrim& PlanePrim(const std::string& name, int w, int h)
    {
        return Prim(name, stPlane, FacingPlane(w, h));
    }
    TScPrim& SpherePrim(const std::string& name, const std::string& size)
    {
        TStitchType type = stSphere;
        TADbl3D grid;
        MakePrimitive(size, type, grid);
        TScPrim& prim = Prim(name, type, grid);
        prim.Conform();
        return prim;
    }
    TScObject& Add(const std::string& name, TScPrim& prim)
    {
        TScObject* obj = FProject.AddObject(name, prim.FileName, &prim, prim.StitchType);
        EXPECT_NE(obj, nullptr);
        return *obj;
    }
    // Selects only obj and, with pointEdit, turns point mode on for it.
    void SelectOnly(TScObject& obj, bool pointEdit)
    {
        for (int i = 0; i < FProject.Count(); ++i) {
            FProject[i].Selected = false;
            FProject[i].PointEdit = false;
        }
        obj.Selected = true;
        obj.PointEdit = pointEdit;
        FProject.UpdateSelection();
        FProject.UpdateFrame(true);
    }
    void SelectPoints(TScObject& obj, std::initializer_list<std::pair<int, int>> points)
    {
        obj.SelectAllPoints(false);
        for (const auto& [r, c] : points)
            obj.PointSelected[Ix(r)][Ix(c)] = true;
        obj.UpdatePointSelection();
        FProject.UpdateFrame(true);
    }
    QPoint Pixel(const TDbl2D& v) const { return FEdit.View.ToScreen(v); }

    // A complete drag with the left button.
    bool Drag(QPoint from, QPoint to, TShiftState shift = 0)
    {
        FEdit.MouseDown(FProject, TMouseButton::Left, from.x(), from.y(), shift);
        FEdit.MouseMove(FProject, to.x(), to.y(), shift);
        return FEdit.MouseUp(FProject, TMouseButton::Left, to.x(), to.y(), shift);
    }

    TScPrims FPrims;
    TScObjects FProject{FPrims, false};
    TTsuchiEdit FEdit;

private:
    TSettings FSettings;
    TViewSide FSide;
};

inline bool Near3(const TDbl3D& a, const TDbl3D& b, double eps = 1e-9)
{
    return std::abs(a[0] - b[0]) <= eps && std::abs(a[1] - b[1]) <= eps &&
        std::abs(a[2] - b[2]) <= eps;
}

inline bool Near2(const TDbl2D& a, const TDbl2D& b, double eps = 1e-9)
{
    return std::abs(a[0] - b[0]) <= eps && std::abs(a[1] - b[1]) <= eps;
}

#define EXPECT_NEAR2(a, b, eps)                                                                    \
    do {                                                                                           \
        const TDbl2D ea_ = (a);                                                                    \
        const TDbl2D eb_ = (b);                                                                    \
        EXPECT_NEAR(ea_[0], eb_[0], eps);                                                          \
        EXPECT_NEAR(ea_[1], eb_[1], eps);                                                          \
    } while (false)
