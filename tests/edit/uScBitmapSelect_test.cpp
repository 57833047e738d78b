/*
 * Tests TBitmapView::BitmapSelect, which turns a press and a release at picture pixels into
 * changes of the active object's point selection and edit-line flags. Pixels come from CellPixel,
 * ColumnHeader and RowHeader, and flags come from pictures and line strings. The view's column and
 * row offsets shift which grid point a pixel hits. A press and release in different classes
 * (cells, column headers, row headers), or outside the picture, return false and change nothing,
 * as do two active objects. Seam copies are selected together but counted once.
 */
#include "uScBitmapTestUtil.h"

namespace {

class BitmapSelect : public TBitmapTest { };

// A 6 x 4 plane (display rows top to bottom are grid rows 3 .. 0) at offsets 0.
TEST_F(BitmapSelect, PressAndReleaseClasses)
{
    // The 6 x 4 pictures with no flag set and with every flag set.
    const TRows none{"......", "......", "......", "......"};
    const TRows all{"######", "######", "######", "######"};
    // Ran is what BitmapSelect returns; every case that expects false also expects its flags
    // unchanged.
    struct TCase {
        const char* Name;
        TRows Before;
        std::string Cols; // ColLines before, '#' = edit line
        std::string Rows; // RowLines before, from the top
        QPoint A;
        QPoint B;
        bool Shift;
        bool Ctrl;
        bool Ran;
        TRows After;
        std::string ColsAfter;
        std::string RowsAfter;
    };
    // In the first case, cells (0, 1) to (1, 3) cover display rows 0 and 1, columns 1 to 3, and
    // the flag at display (3, 5) is cleared because a plain drag replaces the selection. With
    // Shift, the pressed cell decides: (1, 2) is selected, so rows 1 to 2, columns 2 to 4 are
    // cleared and "######" becomes "##...#". Ctrl on column headers 1 to 3 with "#.####" clears
    // every column flag and sets the range, giving ".###.." and selecting those columns.
    // Ctrl+Shift on columns 1 to 2 only flips them, turning "#.####" into "##.###".
    const TCase cases[] = {
        {"cells select their rectangle and clear the rest",
            {"......", "......", "......", ".....#"}, "######", "####", CellPixel(0, 1),
            CellPixel(1, 3), false, false, true, {".###..", ".###..", "......", "......"}, "######",
            "####"},
        {"cells dragged backwards select the same rectangle", none, "######", "####",
            CellPixel(1, 3), CellPixel(0, 1), false, false, true,
            {".###..", ".###..", "......", "......"}, "######", "####"},
        {"Ctrl does not change a cell drag", none, "######", "####", CellPixel(2, 0),
            CellPixel(2, 1), false, true, true, {"......", "......", "##....", "......"}, "######",
            "####"},
        {"Shift from a selected cell deselects the rectangle",
            {"######", "######", "......", "......"}, "######", "####", CellPixel(1, 2),
            CellPixel(2, 4), true, false, true, {"######", "##...#", "......", "......"}, "######",
            "####"},
        {"Shift from an unselected cell adds the rectangle",
            {"#.....", "......", "......", "......"}, "######", "####", CellPixel(3, 3),
            CellPixel(2, 2), true, false, true, {"#.....", "......", "..##..", "..##.."}, "######",
            "####"},
        {"a column that is no edit line stays unselected", none, "##.###", "####", CellPixel(0, 0),
            CellPixel(1, 4), false, false, true, {"##.##.", "##.##.", "......", "......"}, "##.###",
            "####"},
        {"a row that is no edit line stays unselected", none, "######", "#.##", CellPixel(0, 1),
            CellPixel(2, 2), false, false, true, {".##...", "......", ".##...", "......"}, "######",
            "#.##"},
        {"a release beyond the grid stops at its last cell", none, "######", "####",
            CellPixel(2, 4), QPoint(1000, 1000), false, false, true,
            {"......", "......", "....##", "....##"}, "######", "####"},
        {"column headers select whole columns", {"#.....", "......", "......", "......"}, "######",
            "####", ColumnHeader(1), ColumnHeader(2), false, false, true,
            {".##...", ".##...", ".##...", ".##..."}, "######", "####"},
        {"column headers right to left select the same columns", none, "######", "####",
            ColumnHeader(2), ColumnHeader(1), false, false, true,
            {".##...", ".##...", ".##...", ".##..."}, "######", "####"},
        {"Shift on column headers adds", {"#.....", "......", "......", "......"}, "######", "####",
            ColumnHeader(4), ColumnHeader(4), true, false, true,
            {"#...#.", "....#.", "....#.", "....#."}, "######", "####"},
        {"column headers keep to the edit rows", none, "######", "##.#", ColumnHeader(0),
            ColumnHeader(0), false, false, true, {"#.....", "#.....", "......", "#....."}, "######",
            "##.#"},
        {"Ctrl on column headers inverts them after clearing all", all, "#.####", "####",
            ColumnHeader(1), ColumnHeader(3), false, true, true,
            {".###..", ".###..", ".###..", ".###.."}, ".###..", "####"},
        {"Ctrl on column headers right to left inverts the same", all, "#.####", "####",
            ColumnHeader(3), ColumnHeader(1), false, true, true,
            {".###..", ".###..", ".###..", ".###.."}, ".###..", "####"},
        {"Ctrl+Shift on column headers inverts the kept flags", none, "#.####", "####",
            ColumnHeader(2), ColumnHeader(1), true, true, true, none, "##.###", "####"},
        {"row headers select whole rows", {".....#", "......", "......", "......"}, "######",
            "####", RowHeader(1), RowHeader(2), false, false, true,
            {"......", "######", "######", "......"}, "######", "####"},
        {"row headers bottom to top select the same rows", none, "######", "####", RowHeader(3),
            RowHeader(2), false, false, true, {"......", "......", "######", "######"}, "######",
            "####"},
        {"Shift on row headers adds", {".....#", "......", "......", "......"}, "######", "####",
            RowHeader(3), RowHeader(3), true, false, true, {".....#", "......", "......", "######"},
            "######", "####"},
        {"Ctrl on row headers inverts them after clearing all", all, "######", "#..#", RowHeader(1),
            RowHeader(0), false, true, true, {"######", "######", "......", "......"}, "######",
            "##.."},
        {"Ctrl+Shift on row headers inverts the kept flags", none, "######", "#..#", RowHeader(0),
            RowHeader(1), true, true, true, none, "######", ".#.#"},
        {"corner to corner is no selection", all, "######", "####", QPoint(7, 7), QPoint(3, 12),
            false, false, false, all, "######", "####"},
        {"column header to cell is no selection", all, "######", "####", ColumnHeader(1),
            CellPixel(1, 1), false, false, false, all, "######", "####"},
        {"row header to column header is no selection", all, "######", "####", RowHeader(1),
            ColumnHeader(1), false, true, false, all, "######", "####"},
        {"a release left of the picture is no selection", all, "######", "####", CellPixel(0, 0),
            QPoint(-20, 30), false, false, false, all, "######", "####"},
    };
    // One object and one view serve every case; each case writes all its flags first, so no case
    // depends on the one before.
    TScObject& obj = PlaneObject("p", 6, 4);
    TBitmapView view;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetPicture(obj.PointSelected, c.Before);
        // ColLines and RowLines are written in the order that Lines reads them back, so ColsAfter
        // and RowsAfter compare like for like.
        SetLines(obj.ColLines, c.Cols, false);
        SetLines(obj.RowLines, c.Rows, true);
        obj.UpdatePointSelection();
        EXPECT_EQ(view.BitmapSelect(FProject, c.A, c.B, c.Shift, c.Ctrl), c.Ran);
        EXPECT_EQ(Picture(obj.PointSelected), c.After);
        EXPECT_EQ(Lines(obj.ColLines, false), c.ColsAfter);
        EXPECT_EQ(Lines(obj.RowLines, true), c.RowsAfter);
        // The plane has no seams, so the expected count is just the number of '#' flags in After.
        int count = 0;
        for (const std::string& row : c.After)
            count += static_cast<int>(std::count(row.begin(), row.end(), '#'));
        EXPECT_EQ(obj.SelPointCount, count);
    }
}

TEST_F(BitmapSelect, OffsetsShiftTheCellsAndHeaders)
{
    TScObject& obj = PlaneObject("p", 6, 4);
    TBitmapView view;
    // With offsets 2 and 1, cells (0, 0) and (0, 1) are columns 2 and 3 of display row 1, which is
    // grid row 2.
    view.BitmapColOffset = 2;
    view.BitmapRowOffset = 1;
    ASSERT_TRUE(view.BitmapSelect(FProject, CellPixel(0, 0), CellPixel(0, 1), false, false));
    EXPECT_EQ(Picture(obj.PointSelected), (TRows{"......", "..##..", "......", "......"}));
    // Row header 2 is display row 3, grid row 0, the picture's last line; the plain header press
    // replaces the cells selected before.
    ASSERT_TRUE(view.BitmapSelect(FProject, RowHeader(2), RowHeader(2), false, false));
    EXPECT_EQ(Picture(obj.PointSelected), (TRows{"......", "......", "......", "######"}));
    // Ctrl on column header 3 hits column 5 and leaves it the only edit column.
    ASSERT_TRUE(view.BitmapSelect(FProject, ColumnHeader(3), ColumnHeader(3), false, true));
    EXPECT_EQ(Lines(obj.ColLines, false), ".....#");
}

TEST_F(BitmapSelect, OffsetsOutsideTheGridAreKeptInIt)
{
    TScObject& obj = PlaneObject("p", 6, 4);
    TBitmapView view;
    // As left by a caller that skipped the redraw which keeps them in range.
    view.BitmapColOffset = -3;
    view.BitmapRowOffset = -2;
    // Pictures show display rows, the first one being the last grid row.
    ASSERT_TRUE(view.BitmapSelect(FProject, CellPixel(0, 0), CellPixel(0, 0), false, false));
    // Negative offsets act as 0, so cell (0, 0) is column 0 of grid row 3, the picture's top-left.
    EXPECT_EQ(Picture(obj.PointSelected), (TRows{"#.....", "......", "......", "......"}));
    // Offsets of 100 stop at the last column and display row, so cell (0, 0) becomes column 5 of
    // grid row 0.
    view.BitmapColOffset = 100;
    view.BitmapRowOffset = 100;
    ASSERT_TRUE(view.BitmapSelect(FProject, CellPixel(0, 0), CellPixel(0, 0), false, false));
    EXPECT_EQ(Picture(obj.PointSelected), (TRows{"......", "......", "......", ".....#"}));
}

TEST_F(BitmapSelect, SeamVerticesFollowAndCountOnce)
{
    // On a 33 x 33 sphere the last column repeats column 0 and each pole row is
    // one vertex: selecting column 0 of rows 1 .. 31 by its header also selects
    // column 32 and the poles, and counts 31 + 2 vertices.
    TScObject& obj = SphereObject("s", "32x32");
    TBitmapView view;
    ASSERT_TRUE(view.BitmapSelect(FProject, ColumnHeader(0), ColumnHeader(0), false, false));
    for (int r = 0; r < 33; ++r) {
        SCOPED_TRACE(r);
        EXPECT_TRUE(obj.PointSelected[Ix(r)][32]);
    }
    // (0, 16) lies on pole row 0 away from column 0, so it is set only because the pole row
    // follows as one vertex.
    EXPECT_TRUE(obj.PointSelected[0][16]);
    // Column 32 and the pole rows add flags but no vertices to the count.
    EXPECT_EQ(obj.SelPointCount, 33);
}

TEST_F(BitmapSelect, NeedsOneActiveObject)
{
    TScObject& a = PlaneObject("a", 4, 4);
    TScObject& b = PlaneObject("b", 4, 4);
    // Both planes are active, so the pixels refer to no single object.
    a.Selected = b.Selected = true;
    FProject.UpdateSelection();
    TBitmapView view;
    EXPECT_FALSE(view.BitmapSelect(FProject, CellPixel(0, 0), CellPixel(3, 3), false, false));
    EXPECT_EQ(a.SelPointCount + b.SelPointCount, 0);
}

} // namespace
