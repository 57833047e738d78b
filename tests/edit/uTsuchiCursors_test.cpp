/*
 * Checks the Tsuchi editor's cursors: which cursor HoverCursor shows for each drag-mode code, and
 * the eleven cursors MakeTsuchiCursors draws itself. The drawn cursors are probed pixel by pixel
 * for size, alpha, hot spot, a white body with a black rim, and distinctness. At density 2 they
 * are checked to be drawn afresh rather than as a doubled picture. System cursors get a null image
 * and screen index 0 from MakeCursorImage.
 */
#include "edit/uTsuchiCursors.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
    // Codes come in pairs that share one cursor: opposite corners share a diagonal and opposite
    // sides an axis. The centred and distort families use the drawn Bt and Ro cursors, while
    // Centre and any unknown value fall back to Arrow.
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
        // The code is cast to int so the trace prints a number.
        SCOPED_TRACE(static_cast<int>(c.Code));
        EXPECT_EQ(HoverCursor(c.Code), c.Cursor);
    }
}

TEST(TsuchiCursors, ElevenDrawnCursors)
{
    const std::vector<TCursorImage> cursors = MakeTsuchiCursors();
    // This is asserted before the loop so that names[i] stays within its 11 entries.
    ASSERT_EQ(cursors.size(), 11u);
    const char* names[] = {"ROTURN", "RONWSE", "RONESW", "HAND1", "HAND2", "RONS", "ROEW", "BTNWSE",
        "BTNESW", "BTNS", "BTEW"};
    std::set<QByteArray> pictures;
    for (std::size_t i = 0; i < cursors.size(); ++i) {
        const TCursorImage& c = cursors[i];
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(std::string(c.Name), names[i]);
        // Screen indices run 1..11 in the order of names; the system cursors below report 0.
        EXPECT_EQ(c.ScreenIndex, static_cast<int>(i) + 1);
        EXPECT_TRUE(IsOwnCursor(c.Cursor));
        ASSERT_EQ(c.Image.size(), QSize(kCursorImageSize, kCursorImageSize));
        EXPECT_TRUE(c.Image.hasAlphaChannel());
        EXPECT_TRUE(QRect(0, 0, kCursorImageSize, kCursorImageSize).contains(c.HotSpot));
        // Counts opaque black, opaque white and fully transparent pixels; the thresholds only
        // require each kind to be present in some amount.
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
        // The bottom-right pixel must be clear, so the figure does not fill the whole square.
        EXPECT_EQ(qAlpha(c.Image.pixel(kCursorImageSize - 1, kCursorImageSize - 1)), 0);
        // The raw pixel bytes act as a fingerprint; std::set drops equal ones, so 11 entries mean
        // 11 different pictures.
        pictures.insert(QByteArray(reinterpret_cast<const char*>(c.Image.constBits()),
            static_cast<int>(c.Image.sizeInBytes())));
    }
    EXPECT_EQ(pictures.size(), 11u); // no two look alike

    for (TTsuchiCursor system : {TTsuchiCursor::Arrow, TTsuchiCursor::SizeAll,
             TTsuchiCursor::SizeNWSE, TTsuchiCursor::SizeWE}) {
        // A system cursor is not drawn: MakeCursorImage gives no image for it.
        const TCursorImage c = MakeCursorImage(system);
        EXPECT_TRUE(c.Image.isNull());
        EXPECT_EQ(c.ScreenIndex, 0);
        EXPECT_FALSE(IsOwnCursor(system));
    }
}

// For a dense screen the cursors are drawn at twice the size with ratio 2: the
// same figure, hot spot and pixel size, with rims of their own rather than a
// doubled 1x picture.
TEST(TsuchiCursors, DrawnAtTwiceTheDensity)
{
    const std::vector<TCursorImage> normal = MakeTsuchiCursors();
    // Ratio 2.0; the call without an argument gives the 1x set.
    const std::vector<TCursorImage> dense = MakeTsuchiCursors(2.0);
    ASSERT_EQ(dense.size(), normal.size());
    for (std::size_t i = 0; i < dense.size(); ++i) {
        const TCursorImage& c = dense[i];
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(c.Image.size(), QSize(2 * kCursorImageSize, 2 * kCursorImageSize));
        EXPECT_EQ(c.Image.devicePixelRatio(), 2.0);
        // The hot spot stays in logical pixels, so it equals the 1x one, while the image holds
        // twice the pixels.
        EXPECT_EQ(c.HotSpot, normal[i].HotSpot);
        EXPECT_EQ(c.Image.deviceIndependentSize(), QSizeF(normal[i].Image.size()));
        // Scaled back down, the picture is the 1x figure: no pixel far off.
        const QImage down = c.Image.scaled(
            kCursorImageSize, kCursorImageSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        int far = 0;
        for (int y = 0; y < kCursorImageSize; ++y)
            for (int x = 0; x < kCursorImageSize; ++x)
                far +=
                    std::abs(qAlpha(down.pixel(x, y)) - qAlpha(normal[i].Image.pixel(x, y))) > 160;
        EXPECT_LT(far, 12);
        // Not a doubled picture: some aligned 2 x 2 block holds two colours.
        bool mixed = false;
        // Stepping by 2 visits aligned blocks. A pure 2x enlargement would make each block one
        // colour, so one mixed block shows the dense image was drawn at its own resolution.
        for (int y = 0; y < c.Image.height() && !mixed; y += 2)
            for (int x = 0; x < c.Image.width() && !mixed; x += 2) {
                const QRgb p = c.Image.pixel(x, y);
                mixed = c.Image.pixel(x + 1, y) != p || c.Image.pixel(x, y + 1) != p ||
                    c.Image.pixel(x + 1, y + 1) != p;
            }
        EXPECT_TRUE(mixed);
    }
}

} // namespace
