#include "edit/uTsuchiCursors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(TsuchiCursors, HoverTable)
{
    struct TCase {
        int Code;
        TTsuchiCursor Cursor;
    };
    const TCase cases[] = {
        {-1, TTsuchiCursor::Arrow},
        {0, TTsuchiCursor::SizeAll},
        {1, TTsuchiCursor::SizeNWSE},
        {4, TTsuchiCursor::SizeNWSE},
        {2, TTsuchiCursor::SizeNESW},
        {3, TTsuchiCursor::SizeNESW},
        {5, TTsuchiCursor::SizeNS},
        {6, TTsuchiCursor::SizeNS},
        {7, TTsuchiCursor::SizeWE},
        {8, TTsuchiCursor::SizeWE},
        {9, TTsuchiCursor::RoTurn},
        {10, TTsuchiCursor::Arrow},
        {101, TTsuchiCursor::BtNWSE},
        {104, TTsuchiCursor::BtNWSE},
        {102, TTsuchiCursor::BtNESW},
        {103, TTsuchiCursor::BtNESW},
        {105, TTsuchiCursor::BtNS},
        {106, TTsuchiCursor::BtNS},
        {107, TTsuchiCursor::BtEW},
        {108, TTsuchiCursor::BtEW},
        {201, TTsuchiCursor::RoNWSE},
        {204, TTsuchiCursor::RoNWSE},
        {202, TTsuchiCursor::RoNESW},
        {203, TTsuchiCursor::RoNESW},
        {205, TTsuchiCursor::Arrow},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(HoverCursor(c.Code), c.Cursor);
    }
}

TEST(TsuchiCursors, ElevenDrawnCursors)
{
    const std::vector<TCursorImage> cursors = MakeTsuchiCursors();
    ASSERT_EQ(cursors.size(), 11u);
    const char* names[] = {"ROTURN", "RONWSE", "RONESW", "HAND1", "HAND2", "RONS", "ROEW",
        "BTNWSE", "BTNESW", "BTNS", "BTEW"};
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
