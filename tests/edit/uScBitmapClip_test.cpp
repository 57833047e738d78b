#include "uScBitmapTestUtil.h"

#include <climits>
#include <cstring>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
const TDbl3D kHole{kClipHoleX, 0.0, 0.0};

// A block's bytes written out by hand: the counts, then the doubles as given.
QByteArray RawBlock(std::int32_t w, std::int32_t h, const std::vector<double>& values)
{
    QByteArray bytes;
    auto put = [&bytes](const void* p, std::size_t n) {
        // Little-endian machine assumed by this helper only; the checked golden
        // bytes below pin the order independently.
        bytes.append(static_cast<const char*>(p), static_cast<qsizetype>(n));
    };
    put(&w, 4);
    put(&h, 4);
    for (double v : values)
        put(&v, 8);
    return bytes;
}

class BitmapClip : public TBitmapTest {
protected:
    // A w x h grid of distinct in-range points, conformed to type's seams.
    TScObject& GridObject(const std::string& name, TStitchType type, int w, int h, double base)
    {
        TADbl3D grid;
        NewGrid(grid, w, h);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                grid[Ix(r)][Ix(c)] = {base + 0.01 * c, base - 0.01 * r, 0.001 * (r * w + c)};
        TScPrim& prim = Prim(name, type, grid);
        prim.Conform();
        TScObject& obj = Add(name, prim);
        SelectOnly(obj, false);
        return obj;
    }
    static const TDbl3D& P(const TScObject& obj, int r, int c)
    {
        return obj.Prim().Grid[Ix(r)][Ix(c)];
    }
};

TEST(BitmapClipBlock, BytesAreLittleEndianCountsThenDoubles)
{
    const TBitmapBlock block{2, 1, {{1.0, -0.5, 0.0}, kHole}};
    const unsigned char expected[] = {
        2, 0, 0, 0, 1, 0, 0, 0,                                                             //
        0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0xE0, 0xBF, 0, 0, 0, 0, 0, 0, 0, 0, //
        0, 0, 0, 0, 0, 0, 0x59, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,       //
    };
    const QByteArray bytes = EncodeBitmapBlock(block);
    ASSERT_EQ(bytes.size(), static_cast<qsizetype>(sizeof expected));
    EXPECT_EQ(std::memcmp(bytes.constData(), expected, sizeof expected), 0);

    const std::optional<TBitmapBlock> back = DecodeBitmapBlock(bytes, 2, 1);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Width, 2);
    EXPECT_EQ(back->Height, 1);
    EXPECT_EQ(back->Points, block.Points);
    EXPECT_FALSE(back->IsHole(0, 0));
    EXPECT_TRUE(back->IsHole(0, 1));
}

TEST(BitmapClipBlock, UnsoundBlocksAreRefused)
{
    const std::vector<double> six(6, 0.25);
    struct TCase {
        const char* Name;
        QByteArray Bytes;
    };
    const TCase cases[] = {
        {"empty", QByteArray()},
        {"counts cut short", RawBlock(1, 1, {}).left(7)},
        {"no columns", RawBlock(0, 1, {})},
        {"no rows", RawBlock(2, 0, {})},
        {"negative columns", RawBlock(-1, -2, six)},
        {"more columns than the grid", RawBlock(5, 1, std::vector<double>(15, 0.0))},
        {"more rows than the grid", RawBlock(1, 4, std::vector<double>(12, 0.0))},
        {"one byte short", RawBlock(2, 1, six).chopped(1)},
        {"one byte over", RawBlock(2, 1, six) + QByteArray(1, '\0')},
        {"one vertex over", RawBlock(1, 1, six)},
        {"huge counts", RawBlock(INT_MAX, INT_MAX, six)},
        {"counts whose product wraps", RawBlock(65536, 65536, {})},
        {"NaN", RawBlock(2, 1, {0.0, 0.0, 0.0, 0.0, kNaN, 0.0})},
        {"infinity in a hole", RawBlock(2, 1, {kClipHoleX, kInf, 0.0, 0.0, 0.0, 0.0})},
        {"minus infinity", RawBlock(2, 1, {-kInf, 0.0, 0.0, 0.0, 0.0, 0.0})},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_FALSE(DecodeBitmapBlock(c.Bytes, 4, 3));
    }
    EXPECT_FALSE(DecodeBitmapBlock(RawBlock(65536, 65536, {}), INT_MAX, INT_MAX));
    EXPECT_TRUE(DecodeBitmapBlock(RawBlock(2, 1, six), 4, 3));
}

TEST(BitmapClipBlock, EveryTruncationIsRefused)
{
    const TBitmapBlock block{2, 2, {{0.1, 0.2, 0.3}, kHole, {-0.4, 0.5, -0.6}, {0.7, 0.8, 0.9}}};
    const QByteArray bytes = EncodeBitmapBlock(block);
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(DecodeBitmapBlock(bytes.left(n), 4, 4));
    }
    EXPECT_TRUE(DecodeBitmapBlock(bytes, 4, 4));
}

TEST_F(BitmapClip, CopyTakesTheSelectionBoxWithHoles)
{
    TScObject& obj = GridObject("p", stPlane, 5, 4, 0.0);
    EXPECT_FALSE(CopyBlock(obj));
    SetPicture(obj.PointSelected, {".....", ".#.#.", ".##..", "....."});
    obj.UpdatePointSelection();
    const std::optional<QByteArray> bytes = CopyBlock(obj);
    ASSERT_TRUE(bytes);
    const std::optional<TBitmapBlock> block = DecodeBitmapBlock(*bytes, 5, 4);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Width, 3);
    EXPECT_EQ(block->Height, 2);
    // Rows from the box's lowest grid row (1), columns 1 .. 3.
    const std::vector<TDbl3D> expected{
        P(obj, 1, 1), P(obj, 1, 2), kHole, P(obj, 2, 1), kHole, P(obj, 2, 3)};
    EXPECT_EQ(block->Points, expected);
}

TEST_F(BitmapClip, CopyLeavesOutRepeatedSeamLines)
{
    struct TCase {
        const char* Name;
        TStitchType Type;
        std::vector<std::pair<int, int>> Points;
        int Width, Height;
    };
    const TCase cases[] = {
        {"sphere column 0 repeats as column 4", stSphere, {{1, 0}, {3, 0}}, 1, 3},
        {"cylinder column 0 repeats as column 4", stCylinder, {{0, 0}, {4, 0}}, 1, 5},
        {"torus row 0 repeats as row 4", stTorus, {{0, 1}, {0, 2}}, 2, 1},
        {"plane has no seams", stPlane, {{0, 0}, {4, 4}}, 5, 5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScObject& obj = GridObject(c.Name, c.Type, 5, 5, 0.0);
        obj.SelectAllPoints(false);
        for (const auto& [r, col] : c.Points)
            obj.PointSelected[Ix(r)][Ix(col)] = true;
        obj.UpdatePointSelection();
        const std::optional<TBitmapBlock> block = MakeBitmapBlock(obj);
        ASSERT_TRUE(block);
        EXPECT_EQ(block->Width, c.Width);
        EXPECT_EQ(block->Height, c.Height);
    }
}

TEST_F(BitmapClip, PasteIntoAnotherObjectSkipsHolesAndLocks)
{
    TScObject& source = GridObject("a", stPlane, 5, 4, 0.5);
    SetPicture(source.PointSelected, {".....", ".#.#.", ".##..", "....."});
    source.UpdatePointSelection();
    const QByteArray bytes = *CopyBlock(source);

    TScObject& target = GridObject("b", stPlane, 5, 4, -0.5);
    const TADbl3D before = target.Prim().Grid;
    target.PointLocked[2][4] = true;
    SelectPoints(target, {{2, 2}});
    ASSERT_TRUE(PasteBlock(FProject, bytes));
    // The block's last row meets the selection's row 2 and its first column
    // column 2: block row 0 goes to grid row 1, row 1 to row 2.
    EXPECT_EQ(P(target, 1, 2), P(source, 1, 1));
    EXPECT_EQ(P(target, 1, 3), P(source, 1, 2));
    EXPECT_EQ(P(target, 1, 4), before[1][4]); // a hole
    EXPECT_EQ(P(target, 2, 2), P(source, 2, 1));
    EXPECT_EQ(P(target, 2, 3), before[2][3]); // a hole
    EXPECT_EQ(P(target, 2, 4), before[2][4]); // locked
    EXPECT_EQ(Picture(target.PointSelected), (TRows{".....", "..#..", "..##.", "....."}));
    EXPECT_EQ(target.SelPointCount, 3);
    for (int r : {0, 3})
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(P(target, r, c), before[Ix(r)][Ix(c)]);
    // The world points follow the pasted grid.
    EXPECT_NE(target.WorldPoints[1][2], TDbl3D{});
}

TEST_F(BitmapClip, PasteCutsRowsBelowAPlane)
{
    TScObject& obj = GridObject("p", stPlane, 4, 4, 0.0);
    SelectPoints(obj, {{0, 3}});
    const TBitmapBlock block{
        2, 2, {{0.1, 0.1, 0.1}, {0.2, 0.2, 0.2}, {0.3, 0.3, 0.3}, {0.4, 0.4, 0.4}}};
    ASSERT_TRUE(PasteBlock(FProject, EncodeBitmapBlock(block)));
    // Row S = 0 - 2 + 1 = -1 lies outside; column 4 lies outside.
    EXPECT_EQ(P(obj, 0, 3), (TDbl3D{0.3, 0.3, 0.3}));
    EXPECT_EQ(Picture(obj.PointSelected), (TRows{"....", "....", "....", "...#"}));
}

TEST_F(BitmapClip, PasteWrapsAroundTheSphereSeam)
{
    // A 4-column block at column W - 2 = 31 of a 33 x 33 sphere: the columns
    // 31, 32, 33, 34 wrap to 31, 0, 1, 2 (column 32 is column 0 again), and
    // Conform copies column 0 into the seam column 32.
    TScObject& obj = SphereObject("s", "32x32");
    SelectPoints(obj, {{10, 31}, {11, 31}});
    std::vector<TDbl3D> points;
    for (int k = 0; k < 2; ++k)
        for (int m = 0; m < 4; ++m)
            points.push_back({0.1 * m, 0.2 * k, -0.3});
    ASSERT_TRUE(PasteBlock(FProject, EncodeBitmapBlock({4, 2, points})));
    const int columns[] = {31, 0, 1, 2};
    for (int k = 0; k < 2; ++k)
        for (int m = 0; m < 4; ++m) {
            SCOPED_TRACE(testing::Message() << k << ", " << m);
            EXPECT_EQ(P(obj, 10 + k, columns[m]), (TDbl3D{0.1 * m, 0.2 * k, -0.3}));
            EXPECT_TRUE(obj.PointSelected[Ix(10 + k)][Ix(columns[m])]);
        }
    EXPECT_EQ(P(obj, 10, 32), P(obj, 10, 0));
    EXPECT_TRUE(obj.PointSelected[10][32]);
    EXPECT_EQ(obj.SelPointCount, 8);
}

TEST_F(BitmapClip, PasteWrapsAroundTheTorusRows)
{
    struct TCase {
        const char* Name;
        std::vector<std::pair<int, int>> Selection;
        int Rows[3]; // target rows of the block's rows 0, 1, 2
    };
    const TCase cases[] = {
        // Last row 1, three rows: S = -1 wraps to row 3, then rows 0 and 1.
        {"ending at row 1", {{1, 2}}, {3, 0, 1}},
        // A selection that starts at row 0 takes the block from row 0 on.
        {"starting at row 0", {{0, 2}, {3, 2}}, {0, 1, 2}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScObject& obj = GridObject(c.Name, stTorus, 5, 5, 0.0);
        obj.SelectAllPoints(false);
        for (const auto& [r, col] : c.Selection)
            obj.PointSelected[Ix(r)][Ix(col)] = true;
        obj.UpdatePointSelection();
        const TBitmapBlock block{1, 3, {{0.1, 0.0, 0.0}, {0.2, 0.0, 0.0}, {0.3, 0.0, 0.0}}};
        ASSERT_TRUE(PasteBitmapBlock(FProject, block));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(P(obj, c.Rows[k], 2), block.Points[Ix(k)]) << k;
        EXPECT_EQ(P(obj, 4, 2), P(obj, 0, 2)); // the repeated row follows row 0
        EXPECT_EQ(obj.SelPointCount, 3);
    }
}

TEST_F(BitmapClip, ABlockBiggerThanTheGridPastesThePartThatMeetsIt)
{
    // All of a 65 x 17 plane, copied, pasted at the first vertex of a 33 x 33
    // sphere: rows below the sphere's first are cut, and the columns wrap once
    // round the seam, never onto a vertex written already.
    TScObject& source = GridObject("big", stPlane, 65, 17, 0.5);
    source.SelectAllPoints(true);
    source.UpdatePointSelection();
    const QByteArray bytes = *CopyBlock(source);
    TScObject& target = SphereObject("s", "32x32");
    const TADbl3D before = target.Prim().Grid;
    SelectPoints(target, {{16, 0}});
    ASSERT_TRUE(PasteBlock(FProject, bytes));
    // The block's last row (16) meets row 16: block rows 0 .. 16 go to rows 0 .. 16
    // (row 0 is the pole, which Conform makes one point).
    for (int r = 1; r <= 16; ++r)
        for (int c = 0; c < 32; ++c) {
            SCOPED_TRACE(testing::Message() << r << ", " << c);
            EXPECT_EQ(P(target, r, c), P(source, r, c));
        }
    EXPECT_EQ(P(target, 20, 5), before[20][5]);
    // The seam column is column 0 again, the pole row one point.
    EXPECT_EQ(target.SelPointCount, 16 * 32 + 1);

    // The same in a torus: rows wrap too, each target row once, the block's last
    // rows next to the selection.
    TScObject& torus = GridObject("t", stTorus, 9, 9, -0.5);
    SelectPoints(torus, {{7, 0}});
    ASSERT_TRUE(PasteBlock(FProject, bytes));
    EXPECT_EQ(P(torus, 7, 3), P(source, 16, 3));
    EXPECT_EQ(P(torus, 0, 3), P(source, 9, 3)) << "row 0 takes block row 9, not a later one";
}

TEST_F(BitmapClip, UnsoundOrMisplacedPastesChangeNothing)
{
    TScObject& obj = GridObject("p", stPlane, 5, 4, 0.0);
    SetPicture(obj.PointSelected, {".....", ".#...", ".....", "....."});
    obj.UpdatePointSelection();
    const TADbl3D grid = obj.Prim().Grid;
    const TRows selection = Picture(obj.PointSelected);
    const std::vector<double> three(3, 0.5);
    struct TCase {
        const char* Name;
        QByteArray Bytes;
    };
    const TCase cases[] = {
        {"wider than any grid", RawBlock(258, 1, std::vector<double>(258 * 3, 0.5))},
        {"taller than any grid", RawBlock(1, 258, std::vector<double>(258 * 3, 0.5))},
        {"length does not match", RawBlock(1, 2, three)},
        {"zero counts", RawBlock(0, 0, {})},
        {"negative counts", RawBlock(-1, 1, three)},
        {"not finite", RawBlock(1, 1, {0.5, kNaN, 0.5})},
        {"garbage", QByteArray("ROSKA_PELDRO_FORMAT")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_FALSE(PasteBlock(FProject, c.Bytes));
        EXPECT_TRUE(obj.Prim().Grid == grid);
        EXPECT_EQ(Picture(obj.PointSelected), selection);
    }
    // A sound block without a selection to paste at, or without Active.
    obj.SelectAllPoints(false);
    EXPECT_FALSE(PasteBlock(FProject, RawBlock(1, 1, three)));
    SelectPoints(obj, {{1, 1}});
    obj.Selected = false;
    FProject.UpdateSelection();
    EXPECT_FALSE(PasteBlock(FProject, RawBlock(1, 1, three)));
    EXPECT_TRUE(obj.Prim().Grid == grid);
}

} // namespace
