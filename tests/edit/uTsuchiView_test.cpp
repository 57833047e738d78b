#include "TsuchiTestUtil.h"
#include "tests/ImageRuns.h"

#include <QColor>

#include <climits>
#include <cmath>

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kSilhouette1 = 0xFFDFDFDF; // 223: one object's silhouette
constexpr QRgb kSilhouette2 = 0xFFC3C3C3; // 195: two overlapping silhouettes
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kGrey = 0xFF808080;
constexpr QRgb kBoxGrey = 0xFF404040;

class TsuchiView : public TTsuchiTest {
protected:
    QRgb At(int x, int y) const { return FEdit.View.Image().pixel(x, y); }
    QRgb At(const QPoint& p) const { return At(p.x(), p.y()); }
    void Draw(int w = 400, int h = 400) { FEdit.View.DrawTsuchi(FProject, w, h); }
    int CountColour(QRgb colour) const
    {
        const QImage& img = FEdit.View.Image();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixel(x, y) == colour;
        return n;
    }
};

// ---------------------------------------------------------------------------
// Zoom and scroll

TEST_F(TsuchiView, ZoomStep)
{
    struct TCase {
        const char* Name;
        double Zoom;
        std::int32_t Scroll;
        int Direction;
        double ExpectedZoom;
        std::int32_t ExpectedScroll;
    };
    const TCase cases[] = {
        {"in from 128", 128.0, 100, +1, 147.2, 115},
        {"out from 147.2", 147.2, 115, -1, 128.0, 100},
        {"in at the maximum", 100000.0, 100, +1, 100000.0, 100},
        {"in near the maximum", 95000.0, 1000, +1, 100000.0, 1053},
        {"out at the minimum", 64.0, -100, -1, 64.0, -100},
        {"out near the minimum", 70.0, -101, -1, 64.0, -92},
        {"negative scroll, halves to even", 128.0, -10, +1, 147.2, -12},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTsuchiView view;
        view.ViewZoom = c.Zoom;
        view.ViewScrollX = c.Scroll;
        view.ViewScrollY = -c.Scroll;
        view.WheelCount = 2;
        view.ZoomStep(c.Direction);
        EXPECT_NEAR(view.ViewZoom, c.ExpectedZoom, 1e-9);
        EXPECT_EQ(view.ViewScrollX, c.ExpectedScroll);
        EXPECT_EQ(view.ViewScrollY, -c.ExpectedScroll);
        EXPECT_EQ(view.WheelCount, 0);
    }
}

TEST_F(TsuchiView, EveryThirdWheelNotchZooms)
{
    TTsuchiView view;
    view.WheelZoom(120);
    view.WheelZoom(120);
    EXPECT_EQ(view.ViewZoom, 128.0);
    EXPECT_EQ(view.WheelCount, 2);
    view.WheelZoom(120);
    EXPECT_NEAR(view.ViewZoom, 147.2, 1e-9);
    EXPECT_EQ(view.WheelCount, 0);
    view.WheelZoom(0); // a sideways wheel counts for nothing
    view.WheelZoom(-120);
    view.WheelZoom(-120);
    EXPECT_NEAR(view.ViewZoom, 147.2, 1e-9);
    view.WheelZoom(-120);
    EXPECT_NEAR(view.ViewZoom, 128.0, 1e-9);
}

TEST_F(TsuchiView, ScrollStepsAndBar)
{
    struct TCase {
        int H, V;
        std::int32_t X, Y;
    };
    // Image 1000 x 700: 5 % is 50 / 35 pixels, 48 % is 480 / 336.
    const TCase cases[] = {
        {1, 0, 50, 0},
        {-1, 0, -50, 0},
        {2, 0, 480, 0},
        {-2, 0, -480, 0},
        {0, 1, 0, 35},
        {0, -2, 0, -336},
        {2, -1, 480, -35},
        {0, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.H << "," << c.V);
        TTsuchiView view;
        view.SetSize(1000, 700);
        view.ScrollStep(c.H, c.V);
        EXPECT_EQ(view.ViewScrollX, c.X);
        EXPECT_EQ(view.ViewScrollY, c.Y);
    }

    TTsuchiView view;
    EXPECT_EQ(view.ScrollFromBar(50), 0);
    EXPECT_EQ(view.ScrollFromBar(100), 1280);
    EXPECT_EQ(view.ScrollFromBar(0), -1280);
    EXPECT_EQ(view.ScrollFromBar(75), 640);
    EXPECT_EQ(view.BarFromScroll(0), 50);
    EXPECT_EQ(view.BarFromScroll(1280), 100);
    EXPECT_EQ(view.BarFromScroll(-640), 25);
    for (int p = 0; p <= 100; ++p)
        EXPECT_EQ(view.BarFromScroll(view.ScrollFromBar(p)), p);

    view.ScrollBy(30, -20);
    EXPECT_EQ(view.ViewScrollX, 30);
    EXPECT_EQ(view.ViewScrollY, -20);
    view.ViewZoom = 300.0;
    view.WheelCount = 2;
    view.ResetPosition();
    EXPECT_EQ(view.ViewScrollX, 0);
    EXPECT_EQ(view.ViewScrollY, 0);
    EXPECT_EQ(view.ViewZoom, 300.0);
    view.ResetZoom();
    EXPECT_EQ(view.ViewZoom, 128.0);
    EXPECT_EQ(view.WheelCount, 0);
}

TEST_F(TsuchiView, RedrawLimitsScrollToTenUnits)
{
    struct TCase {
        double Zoom;
        std::int32_t X, Y;
        std::int32_t ExpectedX, ExpectedY;
    };
    const TCase cases[] = {
        {128.0, 5000, -5000, 1280, -1280},
        {128.0, 1280, -1279, 1280, -1279},
        {147.2, 2000, 0, 1472, 0},
        {64.0, -641, 641, -640, 640},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Zoom);
        FEdit.View.ViewZoom = c.Zoom;
        FEdit.View.ViewScrollX = c.X;
        FEdit.View.ViewScrollY = c.Y;
        FEdit.View.DrawTsuchi(FProject, 50, 40);
        EXPECT_EQ(FEdit.View.ViewScrollX, c.ExpectedX);
        EXPECT_EQ(FEdit.View.ViewScrollY, c.ExpectedY);
    }
}

TEST_F(TsuchiView, PixelMapping)
{
    TTsuchiView view;
    view.SetSize(201, 100); // Cx = 100.5, Cy = 50
    EXPECT_EQ(view.Cx, 100.5);
    EXPECT_EQ(view.Cy, 50.0);
    view.ViewScrollX = 10;
    view.ViewScrollY = -6;
    // x * 128 + 100.5 - 10; y * 128 + 50 + 6; exact halves go to the even pixel.
    EXPECT_EQ(view.ToScreen({0.0, 0.0}), QPoint(90, 56));                 // 90.5 -> 90
    EXPECT_EQ(view.ToScreen({1.0 / 128.0, 0.5 / 128.0}), QPoint(92, 56)); // 91.5 -> 92, 56.5 -> 56
    EXPECT_EQ(view.ToScreen({-1.0, 1.0}), QPoint(-38, 184));              // -37.5 -> -38
    const TDbl2D p = view.FromScreen(90.5, 56);
    EXPECT_DOUBLE_EQ(p[0], 0.0);
    EXPECT_DOUBLE_EQ(p[1], 0.0);
    const TDbl2D d = view.ScreenDelta(QPoint(3, 4), QPoint(35, -60));
    EXPECT_DOUBLE_EQ(d[0], 0.25);
    EXPECT_DOUBLE_EQ(d[1], -0.5);
}

TEST_F(TsuchiView, SnapToGrid)
{
    struct TCase {
        double Grid;
        TDbl2D In, Out;
    };
    const TCase cases[] = {
        {0.25, {0.3, -0.13}, {0.25, -0.25}},
        {0.25, {0.125, 0.375}, {0.0, 0.5}}, // halves to the even multiple
        {0.1, {-0.26, 1.04}, {-0.3, 1.0}},
        {0.001, {0.0004, -0.0006}, {0.0, -0.001}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Grid);
        Settings.GridWidth = c.Grid;
        EXPECT_NEAR2(SnapToGrid(c.In), c.Out, 1e-12);
    }
}

// ---------------------------------------------------------------------------
// Drawing

TEST_F(TsuchiView, EmptyProjectShowsTheAxisCross)
{
    Draw(200, 200);
    const QImage& img = FEdit.View.Image();
    EXPECT_EQ(img.size(), QSize(200, 200));
    EXPECT_EQ(At(5, 5), kWhite);
    // Side 0: X to the right, Z up, Y is the depth and shows no line.
    EXPECT_EQ(At(150, 100), kRed);
    EXPECT_EQ(At(50, 100), 0xFF990000u);
    EXPECT_EQ(At(100, 50), kBlue);
    EXPECT_EQ(At(100, 150), 0xFF000099u);
    EXPECT_EQ(CountColour(0xFF00FF00), 0);

    SelectSide(5); // above: Y up
    Draw(200, 200);
    EXPECT_EQ(At(100, 50), 0xFF00FF00u);
    EXPECT_EQ(At(100, 150), 0xFF009900u);
    EXPECT_EQ(CountColour(kBlue), 0);
}

TEST_F(TsuchiView, SilhouettesDarkenWhereTheyOverlap)
{
    TScPrim& prim = PlanePrim("plane", 5, 5);
    TScObject& a = Add("a", prim);
    TScObject& b = Add("b", prim);
    b.Position = {0.5, 0.0, 0.0};
    b.Recompute();
    TScObject& hidden = Add("hidden", prim);
    hidden.Position = {0.0, 0.0, 0.9};
    hidden.Recompute();
    hidden.Visible = false;
    FEdit.View.ViewZoom = 100.0;
    Draw(400, 400); // a spans pixels 150 .. 250, b 200 .. 300
    (void)a;
    EXPECT_EQ(At(170, 170), kSilhouette1);
    EXPECT_EQ(At(230, 170), kSilhouette2);
    EXPECT_EQ(At(280, 230), kSilhouette1);
    EXPECT_EQ(At(120, 170), kWhite);
    EXPECT_EQ(At(170, 90), kWhite); // the hidden object
    // The plane seen from behind shows no front cell, hence no silhouette.
    SelectSide(3);
    FProject.ViewChanged();
    Draw(400, 400);
    EXPECT_EQ(At(170, 170), kWhite);
}

TEST_F(TsuchiView, ObjectBoxesAndNoFrameWithoutSelection)
{
    TScPrim& prim = PlanePrim("plane", 5, 5);
    TScObject& obj = Add("a", prim);
    FEdit.View.ViewZoom = 256.0;
    Draw(); // the box spans pixels 72 .. 328
    EXPECT_EQ(At(72, 150), kBoxGrey);
    EXPECT_EQ(At(150, 328), kBoxGrey);
    EXPECT_EQ(CountColour(kBlack), 0);

    SelectOnly(obj, false);
    Draw();
    EXPECT_GT(CountColour(kBlack), 0);
    // Handles: white squares of half size 3 at corners and side midpoints, the
    // centre square unfilled.
    for (const QPoint& h : {QPoint(72, 72), QPoint(328, 328), QPoint(200, 72), QPoint(72, 200)}) {
        SCOPED_TRACE(testing::Message() << h.x() << "," << h.y());
        EXPECT_EQ(At(h + QPoint(1, 1)), kWhite);
        EXPECT_EQ(At(h + QPoint(-3, -3)), kBlack);
    }
    EXPECT_EQ(At(201, 201), kSilhouette1); // the centre handle is not filled
    EXPECT_EQ(At(203, 203), kBlack);

    FProject.SelectAllObjects(false);
    FProject.UpdateFrame(true);
    Draw();
    EXPECT_EQ(CountColour(kBlack), 0);
}

TEST_F(TsuchiView, ControlPointFills)
{
    TScPrim& prim = PlanePrim("plane", 9, 9);
    TScObject& obj = Add("a", prim);
    SelectOnly(obj, true);
    // (1, 1) and (7, 5) span the frame; its handles stay clear of the points below.
    SelectPoints(obj, {{1, 1}, {7, 5}, {4, 4}, {3, 3}, {2, 4}});
    obj.PointLocked[2][4] = true;
    obj.PointLocked[2][2] = true;
    FEdit.View.ViewZoom = 256.0; // 32 pixels between vertices
    Draw();
    auto px = [&obj](int r, int c) {
        (void)obj;
        return QPoint(72 + 32 * c, 328 - 32 * r);
    };
    struct TCase {
        const char* Name;
        int R, C;
        QPoint Offset;
        QRgb Expected;
    };
    const TCase cases[] = {
        {"selected blue square", 4, 4, {2, 2}, kBlue},
        {"selected blue square, outline", 4, 4, {3, 1}, kBlue},
        {"selected grey circle", 3, 3, {1, 1}, kGrey},
        {"selected and locked", 2, 4, {2, 2}, 0xFFFFFF00},
        {"locked", 2, 2, {2, 2}, 0xFFA6CAF0},
        {"locked, black outline", 2, 2, {-3, 2}, kBlack},
        {"plain, no fill", 4, 0, {2, -2}, kSilhouette1},
        {"plain, blue outline", 4, 0, {3, -2}, kBlue},
        {"plain red", 0, 0, {3, -2}, kRed},
        {"plain red, no fill", 0, 0, {2, -2}, kSilhouette1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(At(px(c.R, c.C) + c.Offset), c.Expected);
    }
}

TEST_F(TsuchiView, LineColoursByIndex)
{
    struct TCase {
        int Level;
        int Size;
        double Zoom;
        int Line; // row (and column) index
        QRgb Expected;
    };
    // Level 1: 17 x 17, 32 pixels between vertices; level 2: 33 x 33, 64 pixels
    // between drawn vertices.
    const TCase cases[] = {
        {1, 17, 512.0, 0, kRed},
        {1, 17, 512.0, 1, kGrey},
        {1, 17, 512.0, 2, kBlack},
        {1, 17, 512.0, 4, kBlue},
        {1, 17, 512.0, 6, kBlack},
        {1, 17, 512.0, 8, kRed},
        {1, 17, 512.0, 12, kBlue},
        {1, 17, 512.0, 15, kGrey},
        {2, 33, 1024.0, 0, kRed},
        {2, 33, 1024.0, 2, kGrey},
        {2, 33, 1024.0, 4, kBlack},
        {2, 33, 1024.0, 8, kBlue},
        {2, 33, 1024.0, 16, kRed},
        {2, 33, 1024.0, 30, kGrey},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.Level << " line " << c.Line);
        Settings.ViewLevel = c.Level;
        TScPrims prims;
        TScObjects project(prims, false);
        prims.AddLoaded("p", stPlane, FacingPlane(c.Size, c.Size));
        TScObject& obj = *project.AddObject("a", "p", prims.FindByName("p"), stPlane);
        obj.Selected = obj.PointEdit = true;
        project.UpdateSelection();
        project.UpdateFrame(true);
        TTsuchiView view;
        view.ViewZoom = c.Zoom;
        view.DrawTsuchi(project, static_cast<int>(c.Zoom) + 60, static_cast<int>(c.Zoom) + 60);
        const int n = c.Size;
        const int v = c.Level;
        // Row line c.Line, halfway between columns 0 and v.
        const TDbl2D rowMid = PlaneView(n, n, c.Line, 0);
        const QPoint rp = view.ToScreen({rowMid[0] + 0.5 * v / (n - 1), rowMid[1]});
        EXPECT_EQ(view.Image().pixel(rp), c.Expected) << "row";
        // Column line c.Line, halfway between rows 0 and v.
        const TDbl2D colMid = PlaneView(n, n, 0, c.Line);
        const QPoint cp = view.ToScreen({colMid[0], colMid[1] - 0.5 * v / (n - 1)});
        EXPECT_EQ(view.Image().pixel(cp), c.Expected) << "column";
        if (v == 2) {
            // Odd rows are no lines at level 2.
            const TDbl2D odd = PlaneView(n, n, c.Line + 1, 0);
            const QPoint op = view.ToScreen({odd[0] + 0.5 * v / (n - 1), odd[1]});
            EXPECT_EQ(view.Image().pixel(op), kSilhouette1) << "odd row";
        }
    }
}

TEST_F(TsuchiView, PlaneLastRowAndColumnAreNotDrawn)
{
    TScPrim& prim = PlanePrim("plane", 9, 9);
    TScObject& obj = Add("a", prim);
    SelectOnly(obj, true);
    // Locked points are filled sky blue; no selection, so no frame hides anything.
    for (auto& row : obj.PointLocked)
        row.assign(row.size(), true);
    FEdit.View.ViewZoom = 256.0;
    Draw();
    const QRgb sky = 0xFFA6CAF0;
    auto px = [](int r, int c) { return QPoint(72 + 32 * c, 328 - 32 * r); };
    // Row 8 (top edge) and column 8 (right edge) would be red lines.
    EXPECT_NE(At(px(8, 2) + QPoint(16, 0)), kRed);
    EXPECT_NE(At(px(2, 8) + QPoint(0, -16)), kRed);
    EXPECT_EQ(At(px(0, 2) + QPoint(16, 0)), kRed);  // row 0
    EXPECT_EQ(At(px(2, 0) + QPoint(0, -16)), kRed); // column 0
    // No control points there either.
    for (int i = 0; i <= 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(At(px(8, i) + QPoint(1, 2)), i == 8 ? kWhite : kSilhouette1);
        EXPECT_EQ(At(px(i, 8) + QPoint(-2, -1)), i == 8 ? kWhite : kSilhouette1);
    }
    // Row 7 and column 7 are drawn, lines and points.
    EXPECT_EQ(At(px(7, 2) + QPoint(16, 0)), kGrey);
    EXPECT_EQ(At(px(2, 7) + QPoint(0, -16)), kGrey);
    EXPECT_EQ(At(px(7, 2) + QPoint(1, 1)), sky); // grey circles
    EXPECT_EQ(At(px(2, 7) + QPoint(-1, 1)), sky);
    EXPECT_EQ(At(px(6, 4) + QPoint(2, 2)), sky); // a blue square
}

TEST_F(TsuchiView, HiddenRowsAndBackFacesAreNotDrawn)
{
    TScPrim& prim = PlanePrim("plane", 9, 9);
    TScObject& obj = Add("a", prim);
    SelectOnly(obj, true);
    SelectPoints(obj, {{2, 2}, {6, 6}, {5, 3}, {3, 5}});
    obj.RowLines[5] = false;
    FEdit.View.ViewZoom = 256.0;
    Draw();
    auto px = [](int r, int c) { return QPoint(72 + 32 * c, 328 - 32 * r); };
    EXPECT_EQ(At(px(5, 3) + QPoint(1, 1)), kSilhouette1);  // selected, row hidden
    EXPECT_EQ(At(px(5, 3) + QPoint(16, 0)), kSilhouette1); // its row line too
    EXPECT_EQ(At(px(5, 3) + QPoint(0, 16)), kGrey);        // the column line stays (c = 3)
    EXPECT_EQ(At(px(3, 5) + QPoint(1, 1)), kGrey);         // the same point on a shown row

    // Seen from behind, only "Disp Only Surface" off shows the grid.
    obj.SelectAllPoints(false);
    SelectSide(3);
    FProject.ViewChanged();
    Draw();
    auto back = [](int r, int c) { return QPoint(328 - 32 * c, 328 - 32 * r); };
    EXPECT_EQ(At(back(2, 2) + QPoint(-16, 0)), kWhite);
    EXPECT_EQ(At(back(2, 2) + QPoint(0, -16)), kWhite);
    Settings.TsuchiSurface = false;
    Draw();
    EXPECT_EQ(At(back(2, 2) + QPoint(-16, 0)), kBlack); // row 2
    EXPECT_EQ(At(back(2, 2) + QPoint(0, -16)), kBlack); // column 2
}

TEST_F(TsuchiView, RubberBandIsUndoneByDrawingItAgain)
{
    TScPrim& prim = PlanePrim("plane", 5, 5);
    Add("a", prim);
    FEdit.View.ViewZoom = 64.0; // the object covers pixels 18 .. 82 by 8 .. 72
    Draw(100, 80);
    const QImage before = FEdit.View.Image().copy();
    struct TCase {
        int X0, Y0, X1, Y1;
    };
    const TCase cases[] = {
        {10, 10, 60, 50},
        {60, 50, 10, 10},
        {20, 20, 20, 20},
        {5, 30, 90, 30},
        {40, 5, 40, 70},
        {-20, -10, 50, 40},
        {50, 40, 51, 41},
        {-100000, 30, 100000, 60},
        {INT_MIN, INT_MIN, INT_MAX, 5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X0 << "," << c.Y0 << " " << c.X1 << "," << c.Y1);
        FEdit.View.XorRubberBand(c.X0, c.Y0, c.X1, c.Y1);
        EXPECT_NE(FEdit.View.Image(), before);
        FEdit.View.XorRubberBand(c.X0, c.Y0, c.X1, c.Y1);
        EXPECT_EQ(FEdit.View.Image(), before);
    }
    // Dotted, white inverted to black.
    FEdit.View.XorRubberBand(10, 10, 60, 50);
    EXPECT_EQ(At(10, 10), kBlack);
    EXPECT_EQ(At(11, 10), kWhite);
    EXPECT_EQ(At(12, 10), kBlack);
}

TEST_F(TsuchiView, FastRedrawKeepsItsSurfaces)
{
    TScPrim& prim = PlanePrim("plane", 9, 9);
    TScObject& obj = Add("a", prim);
    SelectOnly(obj, true);
    SelectPoints(obj, {{2, 2}});
    Draw(300, 200);
    const uchar* bits = FEdit.View.Image().constBits();
    const QImage first = FEdit.View.Image().copy();
    for (int i = 0; i < 3; ++i)
        FEdit.View.DrawTsuchiFast(FProject);
    EXPECT_EQ(FEdit.View.Image().constBits(), bits);
    EXPECT_EQ(FEdit.View.Image(), first); // the same picture again, counts cleared
    Draw(300, 200);
    EXPECT_EQ(FEdit.View.Image().constBits(), bits);
    Draw(320, 200);
    EXPECT_EQ(FEdit.View.Image().size(), QSize(320, 200));
}

TEST_F(TsuchiView, ColourRules)
{
    EXPECT_EQ(LineColour(0), kRed);
    EXPECT_EQ(LineColour(16), kRed);
    EXPECT_EQ(LineColour(4), kBlue);
    EXPECT_EQ(LineColour(12), kBlue);
    EXPECT_EQ(LineColour(2), kBlack);
    EXPECT_EQ(LineColour(3), kGrey);
    EXPECT_EQ(PointColour(8, 16), kRed);
    EXPECT_EQ(PointColour(8, 4), kBlue);
    EXPECT_EQ(PointColour(4, 4), kBlue);
    EXPECT_EQ(PointColour(2, 4), kBlack);
    EXPECT_EQ(PointColour(8, 2), kBlack);
    EXPECT_EQ(PointColour(8, 3), kGrey);
    EXPECT_EQ(PointColour(1, 0), kGrey);
}

// ---------------------------------------------------------------------------
// Device pixel ratio

// At any ratio the lines stay one device pixel wide and fall on the device pixels
// of their exact places (not on every ratio-th one), while the squares keep their
// size in pixels and the mouse keeps its pixels.
TEST_F(TsuchiView, DrawsLinesOneDevicePixelWideAtTheRatio)
{
    TScPrim& prim = PlanePrim("plane", 5, 5);
    TScObject& obj = Add("a", prim);
    FEdit.View.ViewZoom = 256.0;
    for (const double ratio : {1.0, 2.0, 1.5, 3.0}) {
        SCOPED_TRACE(testing::Message() << "ratio " << ratio);
        FProject.SelectAllObjects(false);
        FProject.UpdateFrame(true);
        FEdit.View.DrawTsuchi(FProject, 400, 400, ratio);
        const QImage& img = FEdit.View.Image();
        // Nearest device pixel, halves to even.
        const auto dev = [ratio](double v) { return static_cast<int>(std::lrint(v * ratio)); };
        ASSERT_EQ(img.size(), QSize(dev(400), dev(400)));
        EXPECT_EQ(img.devicePixelRatio(), ratio);
        EXPECT_EQ(FEdit.View.Width(), 400);
        EXPECT_EQ(FEdit.View.Ratio(), ratio);

        // The mouse: pixels map to the same view points as at a ratio of 1; a point
        // half a pixel off a whole pixel lands on its own device pixel.
        EXPECT_EQ(FEdit.View.ToScreen(PlaneView(5, 5, 4, 0)), QPoint(72, 72));
        const TDbl2D half = FEdit.View.FromScreen(72.5, 150.5);
        EXPECT_DOUBLE_EQ(half[0], -0.5 + 0.5 / 256.0);
        EXPECT_EQ(FEdit.View.ToDevice(PlaneView(5, 5, 4, 0)), QPoint(dev(72), dev(72)));
        EXPECT_EQ(FEdit.View.ToDevice(half), QPoint(dev(72.5), dev(150.5)));

        // The box's left edge (pixel 72) and the X axis right of the box.
        const QPoint edge(dev(72), dev(150));
        EXPECT_EQ(RunLength(img, edge, 1, 0, kBoxGrey), 1);
        EXPECT_EQ(img.pixel(edge + QPoint(1, 0)), kSilhouette1);
        const QPoint axis = FEdit.View.ToDevice({1.0, 0.0});
        EXPECT_EQ(axis, QPoint(dev(456), dev(200)));
        const QPoint axisIn(dev(360), axis.y());
        EXPECT_EQ(RunLength(img, axisIn, 0, 1, kRed), 1);

        // The frame's outline keeps its two pixels; the corner handle is a white
        // square of half size 3 pixels with a one device pixel black rim.
        SelectOnly(obj, false);
        FEdit.View.DrawTsuchiFast(FProject);
        EXPECT_EQ(RunLength(img, edge, 1, 0, kBlack), dev(2));
        const QPoint h = FEdit.View.ToDevice(FProject.FrameCorners[0]);
        EXPECT_EQ(h, QPoint(dev(72), dev(72)));
        const int rim = dev(3);
        EXPECT_EQ(img.pixel(h + QPoint(1, 1)), kWhite);
        EXPECT_EQ(img.pixel(h + QPoint(rim - 1, rim - 1)), kWhite);
        EXPECT_EQ(img.pixel(h + QPoint(rim, rim)), kBlack);
        EXPECT_EQ(img.pixel(h + QPoint(-rim, 0)), kBlack);
        EXPECT_EQ(img.pixel(h + QPoint(-rim + 1, 1)), kWhite);
    }
}

TEST_F(TsuchiView, RubberBandAtTheRatioIsOneDevicePixelAndUndoes)
{
    FEdit.View.DrawTsuchi(FProject, 100, 80, 2.0);
    const QImage before = FEdit.View.Image().copy();
    FEdit.View.XorRubberBand(10, 10, 50, 30);
    const QImage& img = FEdit.View.Image();
    // The band's corners are the device pixels of its pixels, its dots one device
    // pixel apart on the device grid.
    EXPECT_NE(img.pixel(20, 20), before.pixel(20, 20));
    EXPECT_EQ(img.pixel(21, 20), before.pixel(21, 20));
    EXPECT_NE(img.pixel(22, 20), before.pixel(22, 20));
    EXPECT_NE(img.pixel(100, 60), before.pixel(100, 60));
    EXPECT_EQ(img.pixel(22, 22), before.pixel(22, 22));   // inside
    EXPECT_EQ(img.pixel(102, 60), before.pixel(102, 60)); // outside
    FEdit.View.XorRubberBand(50, 30, 10, 10);
    EXPECT_EQ(FEdit.View.Image().copy(), before);
}

} // namespace
