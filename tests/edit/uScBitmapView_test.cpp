/*
 * Tests how TBitmapView draws the active object's grid and handles the mouse. DrawBitmapView
 * paints one filled cell per visible grid point, with the last grid row at the top and labelled
 * column and row headers. The fixture reads the result back with At, Square, CellColour and
 * DarkPixels. Further tests cover CellLabel, offsets and scroll steps, the scroll-bar mapping, the
 * rubber band of a drag and drawing at a device pixel ratio. With no active object, or two, only a
 * message is drawn, and with two the mouse does nothing.
 */
#include "uScBitmapTestUtil.h"

#include "sculptfiles/uScFileIO.h"

namespace {

// Opaque white: the background, and the outline of a cell with no flag set.
constexpr QRgb kWhite = 0xFFFFFFFF;

class BitmapView : public TBitmapTest {
protected:
    QRgb At(const QPoint& p) const { return FView.Image().pixel(p); }
    // The pixels of the header square or cell whose top-left pixel is (x, y).
    QImage Square(int x, int y) const
    {
        return FView.Image().copy(x, y, kBitmapCellSize, kBitmapCellSize);
    }
    // The expected fill of a cell: CoordToByte of the grid point's X, Y and Z as red, green and
    // blue.
    static QRgb CellColour(const TScObject& obj, int row, int col)
    {
        const TDbl3D& p = obj.Prim().Grid[Ix(row)][Ix(col)];
        return qRgb(CoordToByte(p[0]), CoordToByte(p[1]), CoordToByte(p[2]));
    }
    // Counts pixels with a grey level below 128, the evidence that a label was drawn into a header
    // square.
    static int DarkPixels(const QImage& image)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qGray(image.pixel(x, y)) < 128;
        return n;
    }

    TBitmapView FView;
};

// Index K of N gets the hex digit of (K / 2) mod 16 followed by K mod 2, and the last index reads
// "G0". For example, 20 gives "A0", 31 gives "F1", and 32 of 65 gives "00" because the digit
// wraps.
TEST(BitmapCellLabel, CountsPairsInHexAndEndsWithG0)
{
    struct TCase {
        int K;
        int N;
        const char* Label;
    };
    const TCase cases[] = {
        {0, 33, "00"},
        {1, 33, "01"},
        {2, 33, "10"},
        {3, 33, "11"},
        {20, 33, "A0"},
        {31, 33, "F1"},
        {32, 33, "G0"},
        {32, 65, "00"},
        {33, 65, "01"},
        {63, 65, "F1"},
        {64, 65, "G0"},
        {0, 1, "G0"},
        {4, 5, "G0"},
        {3, 5, "11"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.K << " of " << c.N);
        EXPECT_EQ(CellLabel(c.K, c.N).toStdString(), c.Label);
    }
}

TEST_F(BitmapView, WithoutOneActiveObjectShowsTheMessageCentred)
{
    TScObject& a = PlaneObject("a", 4, 4);
    TScObject& b = PlaneObject("b", 4, 4);
    // Runs with no object selected and with both selected; either way only the message may appear.
    for (int selected : {0, 2}) {
        SCOPED_TRACE(selected);
        a.Selected = b.Selected = selected == 2;
        FProject.UpdateSelection();
        FView.DrawBitmapView(FProject, 400, 300);
        const QImage& image = FView.Image();
        ASSERT_EQ(image.size(), QSize(400, 300));
        int left = 400, right = -1, top = 300, bottom = -1;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x) {
                const QRgb p = image.pixel(x, y);
                if (p == kWhite)
                    continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        ASSERT_GE(right, left);
        // A line of text about 150 pixels wide around the centre.
        EXPECT_GT(right - left, 100);
        EXPECT_LT(bottom - top, 16);
        EXPECT_NEAR((left + right) / 2.0, 200.0, 4.0);
        EXPECT_NEAR((top + bottom) / 2.0, 150.0, 4.0);
    }
}

TEST_F(BitmapView, CellsShowTheGridFromItsLastRowDown)
{
    // Display row i shows grid row 3 - i of this 5 x 4 plane.
    TScObject& obj = PlaneObject("p", 5, 4);
    FView.DrawBitmapView(FProject, 200, 120);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 5; ++j) {
            SCOPED_TRACE(testing::Message() << "display row " << i << " column " << j);
            const QPoint c = CellPixel(i, j);
            const QRgb colour = CellColour(obj, 3 - i, j);
            // Filled inside the outline place, which stays white without flags.
            EXPECT_EQ(At(c), colour);
            EXPECT_EQ(At(c + QPoint(-6, -6)), colour);
            EXPECT_EQ(At(c + QPoint(6, 6)), colour);
            // Seven pixels out is the outline ring and six is still fill, so the fill is inset by
            // one pixel on each side.
            EXPECT_EQ(At(c + QPoint(-7, -7)), kWhite);
            EXPECT_EQ(At(c + QPoint(7, 7)), kWhite);
        }
    // Nothing beyond the grid, nothing in the corner square.
    EXPECT_EQ(At(CellPixel(0, 5)), kWhite);
    EXPECT_EQ(At(CellPixel(4, 0)), kWhite);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x)
            ASSERT_EQ(FView.Image().pixel(x, y), kWhite);
}

TEST_F(BitmapView, OutlinesShowLocksAndSelection)
{
    TScObject& obj = PlaneObject("p", 4, 4);
    // Selected are column 0 of grid rows 3 and 2, and locked are column 0 of grid row 3 and column
    // 1 of grid row 2. So display (0, 0) is both, (1, 1) is locked, (1, 0) is selected and (2, 2)
    // is neither.
    SetPicture(obj.PointSelected, {"#...", "#...", "....", "...."});
    SetPicture(obj.PointLocked, {"#...", ".#..", "....", "...."});
    obj.UpdatePointSelection();
    FView.DrawBitmapView(FProject, 200, 200);
    struct TCase {
        const char* Name;
        int I, J;
        QRgb Outline;
    };
    const TCase cases[] = {
        {"locked and selected", 0, 0, kBitmapLockedSelectedColour},
        {"locked", 1, 1, kBitmapLockedColour},
        {"selected", 1, 0, kBitmapSelectedColour},
        {"neither", 2, 2, kWhite},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QPoint centre = CellPixel(c.I, c.J);
        // The corners and two edge midpoints of the ring seven pixels from the centre all take the
        // outline colour, while the fill inside is untouched by the flags.
        for (const QPoint d : {QPoint(-7, -7), QPoint(7, -7), QPoint(-7, 7), QPoint(7, 7),
                 QPoint(0, -7), QPoint(-7, 0)})
            EXPECT_EQ(At(centre + d), c.Outline);
        EXPECT_EQ(At(centre + QPoint(-6, -6)), CellColour(obj, 3 - c.I, c.J));
    }
}

TEST_F(BitmapView, HeadersShowLabelsAndEditLines)
{
    // 33 x 33: the column headers read 00, 01, 10, ... F1, G0 and the row headers
    // the same from the top, so the top row (grid row 32) carries "00" and the
    // bottom row (grid row 0) "G0". Equal labels draw equal squares.
    TScObject& obj = SphereObject("s", "32x32");
    FView.DrawBitmapView(FProject, 600, 600);
    constexpr int kS = kBitmapCellSize;
    for (int k = 0; k < 33; ++k) {
        SCOPED_TRACE(k);
        const QImage column = Square((k + 1) * kS, 0);
        const QImage row = Square(0, (k + 1) * kS);
        EXPECT_EQ(column, row);
        EXPECT_GT(DarkPixels(column), 3); // a label is drawn
        // The outermost pixels of a header square are silver; the pixel just inside is white for
        // an edit line and silver otherwise, as the redraw below checks.
        EXPECT_EQ(column.pixel(0, 0), kBitmapSilver);
        EXPECT_EQ(column.pixel(14, 14), kBitmapSilver);
        EXPECT_EQ(column.pixel(1, 1), kWhite); // an edit line
        if (k > 0) {
            EXPECT_NE(column, Square(kS, 0)) << "differs from the label 00";
        }
    }
    // The top row shows grid row 32, the bottom one grid row 0.
    EXPECT_EQ(At(CellPixel(0, 0)), CellColour(obj, 32, 0));
    EXPECT_EQ(At(CellPixel(32, 0)), CellColour(obj, 0, 0));

    obj.ColLines[3] = false;
    obj.RowLines[29] = false; // display row 3
    FView.DrawBitmapView(FProject, 600, 600);
    // Square k + 1 belongs to index k, so these squares show column 3 and display row 3.
    const QImage column = Square(4 * kS, 0);
    const QImage row = Square(0, 4 * kS);
    EXPECT_EQ(column.pixel(1, 1), kBitmapSilver);
    EXPECT_EQ(Square(3 * kS, 0).pixel(1, 1), kWhite);
    EXPECT_EQ(Square(0, 3 * kS).pixel(1, 1), kWhite);
    // The label stays: both silver squares read "11".
    EXPECT_EQ(column, row);
    EXPECT_GT(DarkPixels(column), 3);
}

TEST_F(BitmapView, OffsetsAreLimitedAndScrollTheCells)
{
    TScObject& obj = PlaneObject("p", 20, 12);
    // 100 x 70 pixels: 6 columns and 4 rows of cells.
    struct TCase {
        int Col, Row;
        int ExpectedCol, ExpectedRow;
    };
    // Offsets above 15 columns or 9 rows come back as 15 and 9, the largest this 100 x 70 picture
    // allows on a 20 x 12 grid; negatives come back as 0.
    const TCase cases[] = {
        {0, 0, 0, 0},
        {5, 3, 5, 3},
        {15, 9, 15, 9},
        {16, 10, 15, 9},
        {1000, 1000, 15, 9},
        {-3, -1, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Col << ", " << c.Row);
        FView.BitmapColOffset = c.Col;
        FView.BitmapRowOffset = c.Row;
        FView.DrawBitmapView(FProject, 100, 70);
        EXPECT_EQ(FView.BitmapColOffset, c.ExpectedCol);
        EXPECT_EQ(FView.BitmapRowOffset, c.ExpectedRow);
        // Cell (0, 0) shows grid row 11 - row offset at the column offset; cell (2, 1) is two rows
        // lower and one column to the right.
        EXPECT_EQ(At(CellPixel(0, 0)), CellColour(obj, 11 - c.ExpectedRow, c.ExpectedCol));
        EXPECT_EQ(At(CellPixel(2, 1)), CellColour(obj, 9 - c.ExpectedRow, c.ExpectedCol + 1));
    }
    // A picture wider than the grid keeps the offsets at 0.
    FView.BitmapColOffset = 3;
    FView.DrawBitmapView(FProject, 600, 70);
    EXPECT_EQ(FView.BitmapColOffset, 0);
}

TEST_F(BitmapView, ScrollSteps)
{
    PlaneObject("p", 40, 40);
    FView.DrawBitmapView(FProject, 100, 70); // 6 columns, 4 rows a page
    struct TCase {
        int H, V;
        int Col, Row;
    };
    // Steps of 1 and -1 move one cell, and 2 and -2 move a page of 6 columns or 4 rows as drawn
    // above. From 10, H = 2 gives 16 and V = -2 gives 6, and 0 leaves an offset alone.
    const TCase cases[] = {{1, 0, 11, 10}, {-1, 1, 9, 11}, {2, 0, 16, 10}, {0, 2, 10, 14},
        {-2, -2, 4, 6}, {0, 0, 10, 10}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.H << ", " << c.V);
        FView.BitmapColOffset = 10;
        FView.BitmapRowOffset = 10;
        FView.BitmapScrollStep(c.H, c.V);
        EXPECT_EQ(FView.BitmapColOffset, c.Col);
        EXPECT_EQ(FView.BitmapRowOffset, c.Row);
    }
}

TEST_F(BitmapView, AbsoluteScrollBarsRoundHalvesToEven)
{
    PlaneObject("p", 33, 8);
    struct TCase {
        int Bar;
        int Col, Row; // rnd(bar * 33 / 100), rnd(bar * 8 / 100)
    };
    // Bar 50 on 33 columns is 16.5, giving the even 16; bar 94 on 8 rows is 7.52, giving 8; bar
    // 100 gives the full 33 and 8.
    const TCase toOffsets[] = {
        {0, 0, 0}, {50, 16, 4}, {10, 3, 1}, {25, 8, 2}, {75, 25, 6}, {100, 33, 8}, {94, 31, 8}};
    for (const TCase& c : toOffsets) {
        SCOPED_TRACE(c.Bar);
        FView.BitmapScrollFromBar(FProject, c.Bar, c.Bar);
        EXPECT_EQ(FView.BitmapColOffset, c.Col);
        EXPECT_EQ(FView.BitmapRowOffset, c.Row);
    }
    struct TBack {
        int Col, Row;
        int HBar, VBar; // rnd(col * 100 / 33), rnd(row * 100 / 8)
    };
    // Row 1 on 8 rows is 12.5, giving 12, and row 3 is 37.5, giving 38: halves round to even, not
    // up.
    const TBack toBars[] = {
        {0, 0, 0, 0}, {16, 1, 48, 12}, {33, 3, 100, 38}, {1, 5, 3, 62}, {2, 7, 6, 88}};
    for (const TBack& c : toBars) {
        SCOPED_TRACE(testing::Message() << c.Col << ", " << c.Row);
        FView.BitmapColOffset = c.Col;
        FView.BitmapRowOffset = c.Row;
        int h = -1, v = -1;
        FView.BitmapBarFromScroll(FProject, h, v);
        EXPECT_EQ(h, c.HBar);
        EXPECT_EQ(v, c.VBar);
    }
}

TEST_F(BitmapView, RubberBandIsUndoneAndSelects)
{
    TScObject& obj = PlaneObject("p", 6, 6);
    FView.DrawBitmapView(FProject, 200, 200);
    const QImage before = FView.Image().copy();
    ASSERT_TRUE(FView.BitmapMouseDown(FProject, CellPixel(1, 1).x(), CellPixel(1, 1).y()));
    FView.BitmapMouseMove(CellPixel(3, 4).x(), CellPixel(3, 4).y());
    EXPECT_NE(FView.Image(), before);
    FView.BitmapMouseMove(CellPixel(2, 2).x(), CellPixel(2, 2).y());
    // Only the press and the release bound the rectangle: (1, 1) to (2, 3) gives display rows 1
    // and 2, columns 1 to 3, whatever the moves covered.
    ASSERT_TRUE(
        FView.BitmapMouseUp(FProject, CellPixel(2, 3).x(), CellPixel(2, 3).y(), false, false));
    EXPECT_EQ(FView.Image(), before);
    EXPECT_FALSE(FView.InDrag);
    EXPECT_EQ(Picture(obj.PointSelected),
        (TRows{"......", ".###..", ".###..", "......", "......", "......"}));
    // A release without a press does nothing.
    EXPECT_FALSE(FView.BitmapMouseUp(FProject, 1, 1, false, false));
}

TEST_F(BitmapView, RubberBandIsDottedAndInverts)
{
    PlaneObject("p", 6, 6);
    FView.DrawBitmapView(FProject, 200, 200);
    const QImage before = FView.Image().copy();
    FView.XorRubberBand(100, 100, 130, 120);
    const QImage& after = FView.Image();
    int flipped = 0;
    // Along the top and bottom edges only pixels with even x + y change, 32 of the 62, each with
    // its red, green and blue bits inverted.
    for (int x = 100; x <= 130; ++x)
        for (int y : {100, 120}) {
            const bool changed = after.pixel(x, y) != before.pixel(x, y);
            EXPECT_EQ(changed, (x + y) % 2 == 0) << x << ", " << y;
            if (changed) {
                EXPECT_EQ(after.pixel(x, y) & 0xFFFFFF, ~before.pixel(x, y) & 0xFFFFFF);
            }
            flipped += changed;
        }
    EXPECT_GT(flipped, 20);
    EXPECT_EQ(after.pixel(115, 110), before.pixel(115, 110)); // inside stays
}

TEST_F(BitmapView, MouseNeedsExactlyOneSelectedObject)
{
    TScObject& a = PlaneObject("a", 4, 4);
    TScObject& b = PlaneObject("b", 4, 4);
    a.Selected = b.Selected = true;
    FProject.UpdateSelection();
    FView.DrawBitmapView(FProject, 200, 200);
    const QImage before = FView.Image().copy();
    // With two active objects the press returns false, so the move draws no band and the release
    // returns false too.
    EXPECT_FALSE(FView.BitmapMouseDown(FProject, 20, 20));
    FView.BitmapMouseMove(80, 80);
    EXPECT_FALSE(FView.BitmapMouseUp(FProject, 80, 80, false, false));
    EXPECT_EQ(FView.Image(), before);
    EXPECT_EQ(a.SelPointCount + b.SelPointCount, 0);
}

// At a device pixel ratio of 2 the cells and headers keep their size in pixels,
// their outlines are one device pixel wide, and the labels are drawn with the
// picture's own device pixels rather than doubled.
TEST_F(BitmapView, DrawsAtTheDevicePixelRatio)
{
    TScObject& obj = PlaneObject("p", 4, 4);
    SetPicture(obj.PointSelected, {"#...", "....", "....", "...."});
    obj.UpdatePointSelection();
    FView.DrawBitmapView(FProject, 200, 120, 2.0);
    const QImage& img = FView.Image();
    // The image has twice the pixels of the 200 x 120 picture, while Width and VisibleColumns stay
    // in picture pixels.
    ASSERT_EQ(img.size(), QSize(400, 240));
    EXPECT_EQ(img.devicePixelRatio(), 2.0);
    EXPECT_EQ(FView.Width(), 200);
    EXPECT_EQ(FView.VisibleColumns(), 200 / kBitmapCellSize);

    // Display row 0, column 0 (grid row 3) is selected: device pixels 30 .. 59.
    const QRgb fill = CellColour(obj, 3, 0);
    // The selected rim lies on device rows and columns 30 and 59; the fill runs from 31 to 58.
    for (const QPoint& rim : {QPoint(30, 30), QPoint(59, 59), QPoint(30, 45), QPoint(45, 59)})
        EXPECT_EQ(img.pixel(rim), kBitmapSelectedColour) << rim.x() << "," << rim.y();
    for (const QPoint& inside : {QPoint(31, 31), QPoint(58, 58), QPoint(31, 45), QPoint(45, 58)})
        EXPECT_EQ(img.pixel(inside), fill) << inside.x() << "," << inside.y();
    // An unselected cell leaves one white device pixel round its fill.
    EXPECT_EQ(img.pixel(60, 30), kWhite);
    EXPECT_EQ(img.pixel(61, 31), CellColour(obj, 3, 1));

    // The label "00" of column 0 in its header square (device 30 .. 59, 0 .. 29):
    // some 2 x 2 block of device pixels holds two shades, which a doubled 1x
    // picture never does.
    const QImage header = img.copy(31, 1, 28, 28);
    EXPECT_GT(DarkPixels(header), 0);
    bool mixed = false;
    for (int y = 0; y + 1 < header.height() && !mixed; y += 2)
        for (int x = 0; x + 1 < header.width() && !mixed; x += 2) {
            const QRgb p = header.pixel(x, y);
            mixed = header.pixel(x + 1, y) != p || header.pixel(x, y + 1) != p ||
                header.pixel(x + 1, y + 1) != p;
        }
    EXPECT_TRUE(mixed);

    // The mouse works in pixels: a band over the second cell of row 0 selects it.
    ASSERT_TRUE(FView.BitmapMouseDown(FProject, 32, 17));
    FView.BitmapMouseMove(40, 25);
    // Device (64, 34) is the band's corner, so it no longer shows the cell's fill.
    EXPECT_NE(img.pixel(64, 34), CellColour(obj, 3, 1)); // the band, in device pixels
    ASSERT_TRUE(FView.BitmapMouseUp(FProject, 40, 25, false, false));
    EXPECT_TRUE(obj.PointSelected[3][1]);
}

} // namespace
