#include "edit/uTsuchiCursors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(TsuchiCursors, HoverTable)
{
    using enum TDragMode;
    struct TCase {
        TDragMode Code;
        TTsuchiCursor Cursor;
    };
    const TCase cases[] = {
        {kHitNone, TTsuchiCursor::Arrow}, {Move, TTsuchiCursor::SizeAll},
        {ScaleTopLeft, TTsuchiCursor::SizeNWSE}, {ScaleBottomRight, TTsuchiCursor::SizeNWSE},
        {ScaleBottomLeft, TTsuchiCursor::SizeNESW}, {ScaleTopRight, TTsuchiCursor::SizeNESW},
        {ScaleTop, TTsuchiCursor::SizeNS}, {ScaleBottom, TTsuchiCursor::SizeNS},
        {ScaleLeft, TTsuchiCursor::SizeWE}, {ScaleRight, TTsuchiCursor::SizeWE},
        {Rotate, TTsuchiCursor::RoTurn}, {Centre, TTsuchiCursor::Arrow},
        {CentredTopLeft, TTsuchiCursor::BtNWSE}, {CentredBottomRight, TTsuchiCursor::BtNWSE},
        {CentredBottomLeft, TTsuchiCursor::BtNESW}, {CentredTopRight, TTsuchiCursor::BtNESW},
        {CentredTop, TTsuchiCursor::BtNS}, {CentredBottom, TTsuchiCursor::BtNS},
        {CentredLeft, TTsuchiCursor::BtEW}, {CentredRight, TTsuchiCursor::BtEW},
        {DistortTopLeft, TTsuchiCursor::RoNWSE}, {DistortBottomRight, TTsuchiCursor::RoNWSE},
        {DistortBottomLeft, TTsuchiCursor::RoNESW}, {DistortTopRight, TTsuchiCursor::RoNESW},
        {static_cast<TDragMode>(205), TTsuchiCursor::Arrow}, // no such code
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Code));
        EXPECT_EQ(HoverCursor(c.Code), c.Cursor);
    }
}

TEST(TsuchiCursors, ElevenDrawnCursors)
{
    const std::vector<TCursorImage> cursors = MakeTsuchiCursors();
    ASSERT_EQ(cursors.size(), 11u);
    const char* names[] = {"ROTURN", "RONWSE", "RONESW", "HAND1", "HAND2", "RONS", "ROEW", "BTNWSE",
        "BTNESW", "BTNS", "BTEW"};
    std::set<QByteArray> pictures;
    for (std::size_t i = 0; i < cursors.size(); ++i) {
        const TCursorImage& c = cursors[i];
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(std::string(c.Name), names[i]);
        EXPECT_EQ(c.ScreenIndex, static_cast<int>(i) + 1);
        EXPECT_TRUE(IsOwnCursor(c.Cursor));
        ASSERT_EQ(c.Image.size(), QSize(kCursorImageSize, kCursorImageSize));
        EXPECT_TRUE(c.Image.hasAlphaChannel());
        EXPECT_TRUE(QRect(0, 0, kCursorImageSize, kCursorImageSize).contains(c.HotSpot));
        int black = 0, white = 0, clear = 0;
        for (int y = 0; y < c.Image.height(); ++y)
            for (int x = 0; x < c.Image.width(); ++x) {
                const QRgb p = c.Image.pixel(x, y);
                black += p == 0xFF000000u;
                white += p == 0xFFFFFFFFu;
                clear += qAlpha(p) == 0;
            }
        // A white body with a black rim on a transparent ground.
        EXPECT_GT(black, 20);
        EXPECT_GT(white, 20);
        EXPECT_GT(clear, 300);
        EXPECT_EQ(qAlpha(c.Image.pixel(kCursorImageSize - 1, kCursorImageSize - 1)), 0);
        pictures.insert(QByteArray(reinterpret_cast<const char*>(c.Image.constBits()),
            static_cast<int>(c.Image.sizeInBytes())));
    }
    EXPECT_EQ(pictures.size(), 11u); // no two look alike

    for (TTsuchiCursor system : {TTsuchiCursor::Arrow, TTsuchiCursor::SizeAll,
             TTsuchiCursor::SizeNWSE, TTsuchiCursor::SizeWE}) {
        const TCursorImage c = MakeCursorImage(system);
        EXPECT_TRUE(c.Image.isNull());
        EXPECT_EQ(c.ScreenIndex, 0);
        EXPECT_FALSE(IsOwnCursor(system));
    }
}

} // namespace
