// The centre pane on the screen it is on: its pictures have the screen's device
// pixel ratio, are shown one device pixel for one, and the mouse lands on what is
// drawn under it. The same tests run once more with QT_SCALE_FACTOR=2.
#include "tests/ImageRuns.h"
#include "tests/app/uMainFrmFixture.h"

#include "edit/uScBitmap.h"
#include "edit/uTsuchiCursors.h"
#include "edit/uTsuchiView.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace {

class CentreViewHiDpi : public MainFrmTest {
protected:
    // The image widget's ratio; the run with the scale factor set must see it.
    double Ratio() const
    {
        const double ratio = Frm->Centre()->Image()->devicePixelRatioF();
        if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2")) {
            EXPECT_EQ(ratio, 2.0);
        }
        return ratio;
    }
    // What the image widget shows, in device pixels.
    QImage Shown() const
    {
        return Frm->Centre()->Image()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(CentreViewHiDpi, TsuchiViewIsDrawnAtTheScreensRatio)
{
    Start({WriteSculptMap("ball.tga")});
    ASSERT_EQ(Project().Count(), 1);
    TScObject& obj = Project()[0];
    obj.Selected = true;
    obj.PointEdit = true;
    Project().UpdateSelection();
    Project().UpdateFrame(true);
    MarkStep();
    WaitIdle();
    ASSERT_TRUE(Project().PointEditMode);

    QWidget* image = Frm->Centre()->Image();
    const double ratio = Ratio();
    const TTsuchiView& view = Frm->Doc().Tsuchi.View;
    ASSERT_EQ(view.Image().size(), image->size() * ratio);
    EXPECT_EQ(view.Image().devicePixelRatio(), ratio);
    const QImage shown = Shown();
    ASSERT_EQ(shown.size(), view.Image().size());
    EXPECT_EQ(shown, view.Image().convertToFormat(QImage::Format_RGB32));

    // The X axis, right of the object: one device pixel high.
    const QPoint axis = view.ToDevice({0.0, 0.0});
    const QPoint right(shown.width() - static_cast<int>(10 * ratio), axis.y());
    EXPECT_EQ(RunLength(shown, right, 0, 1, 0xFFFF0000u), 1);

    // The drawn control point nearest the middle (squares stand on the edit lines
    // of the view level, the last row and column excluded): its square is where
    // the mouse finds it, and a click there picks it.
    const int level = std::max(1, Settings.ViewLevel);
    std::size_t r = 0, c = 0;
    double bestDistance = 1e300;
    for (int k = 0; k * level < obj.Height() - 1; ++k)
        for (int m = 0; m * level < obj.Width() - 1; ++m) {
            const auto rr = static_cast<std::size_t>(k * level);
            const auto cc = static_cast<std::size_t>(m * level);
            const TDbl2D& p = obj.ScreenPoints[rr][cc];
            const double d = std::hypot(p[0], p[1]);
            if (obj.RowLines[rr] && obj.ColLines[cc] && obj.SurfacePoints[rr][cc] &&
                d < bestDistance) {
                bestDistance = d;
                r = rr;
                c = cc;
            }
        }
    ASSERT_LT(bestDistance, 1.0);
    const TDbl2D vertex = obj.ScreenPoints[r][c];
    const QPoint device = view.ToDevice(vertex);
    const int half = static_cast<int>(std::lrint(Settings.PointerSize * ratio));
    const QRgb outline = PointColour(static_cast<int>(c), static_cast<int>(r));
    EXPECT_EQ(shown.pixel(device + QPoint(half, 0)), outline);
    EXPECT_EQ(RunLength(shown, device + QPoint(half, 1), 1, 0, outline), 1);

    const QPoint click = view.ToScreen(vertex);
    EXPECT_LE(std::abs(click.x() * ratio - device.x()), ratio);
    EXPECT_LE(std::abs(click.y() * ratio - device.y()), ratio);
    QTest::mouseClick(image, Qt::LeftButton, {}, click);
    WaitIdle();
    EXPECT_TRUE(obj.PointSelected[r][c]);
    EXPECT_LE(obj.SelPointCount, 2); // a seam point counts with its twin
}

TEST_F(CentreViewHiDpi, BitmapViewIsDrawnAtTheScreensRatio)
{
    Start({WriteSculptMap("ball.tga")});
    ASSERT_EQ(Project().Count(), 1);
    TScObject& obj = Project()[0];
    obj.Selected = true;
    Project().UpdateSelection();
    MarkStep();
    Frm->Doc().SetTab(kTabBitmap);
    WaitIdle();

    QWidget* image = Frm->Centre()->Image();
    const double ratio = Ratio();
    ASSERT_EQ(Frm->Centre()->Current().Image().size(), image->size() * ratio);
    const QImage shown = Shown();
    ASSERT_EQ(shown.size(), image->size() * ratio);

    // The header square of column 0 (pixels 15 .. 29 across, 0 .. 14 down): a
    // silver rim one device pixel wide.
    const int left = static_cast<int>(std::lrint(kBitmapCellSize * ratio));
    EXPECT_EQ(RunLength(shown, QPoint(left, left / 2), 1, 0, kBitmapSilver), 1);

    // A click in the middle of the cell of display row 2, column 2 (away from the
    // poles, whose points are one) picks that vertex alone.
    const QPoint cell(3 * kBitmapCellSize + 7, 3 * kBitmapCellSize + 7);
    QTest::mouseClick(image, Qt::LeftButton, {}, cell);
    WaitIdle();
    const std::size_t row = static_cast<std::size_t>(obj.Height() - 3);
    EXPECT_TRUE(obj.PointSelected[row][2]);
    EXPECT_EQ(obj.SelPointCount, 1);
    const QPoint rim(static_cast<int>(std::lrint(3 * kBitmapCellSize * ratio)),
        static_cast<int>(std::lrint((3 * kBitmapCellSize + 7) * ratio)));
    EXPECT_EQ(RunLength(Shown(), rim, 1, 0, kBitmapSelectedColour), 1);
}

// The program's own cursors are drawn for the screen: pictures of its ratio, the
// hot spot on the figure's centre in the picture's pixels where X11 takes them so.
TEST_F(CentreViewHiDpi, CursorsAreDrawnAtTheScreensRatio)
{
    Start();
    const double ratio = Ratio();
    const bool devicePixels = QGuiApplication::platformName() == QLatin1String("xcb");
    for (const TTsuchiCursor shape :
        {TTsuchiCursor::RoTurn, TTsuchiCursor::Hand1, TTsuchiCursor::BtNWSE}) {
        SCOPED_TRACE(static_cast<int>(shape));
        const QCursor cursor = Frm->Centre()->CursorFor(shape);
        ASSERT_EQ(cursor.shape(), Qt::BitmapCursor);
        const int size = static_cast<int>(std::lrint(kCursorImageSize * ratio));
        EXPECT_EQ(cursor.pixmap().size(), QSize(size, size));
        EXPECT_EQ(cursor.pixmap().devicePixelRatio(), ratio);
        const int centre = kCursorImageSize / 2;
        const int hot = devicePixels ? static_cast<int>(std::lrint(centre * ratio)) : centre;
        EXPECT_EQ(cursor.hotSpot(), QPoint(hot, hot));
    }
}

} // namespace
