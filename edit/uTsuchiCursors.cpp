/*
 * Draws the program's own mouse cursors with QPainter and maps drag modes onto cursors.
 * HoverCursor picks a cursor from a hit code. IsOwnCursor separates the self-drawn ones, the enum
 * range RoTurn to BtEW, from stock ones. MakeCursorImage paints a self-drawn cursor at a device
 * pixel ratio using the shape helpers, which work in logical pixels of a kCursorImageSize square.
 * MakeTsuchiCursors builds the whole set in enum order, with names and 1-based indices from
 * CursorResourceName and CursorScreenIndex.
 */
#include "edit/uTsuchiCursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kCentre = kCursorImageSize / 2.0;

// Cursors read best as a white body with a one-pixel black rim: the path is
// stroked black three pixels wide, then filled (or stroked) white on top.
void DrawOutlined(QPainter& p, const QPainterPath& path)
{
    // The pen is centred on the outline, so part of the black stroke lies outside the white fill
    // and forms the rim.
    p.setPen(QPen(Qt::black, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(path);
}

void StrokeOutlined(QPainter& p, const QPainterPath& path, double width)
{
    p.setBrush(Qt::NoBrush);
    // The black pen is two pixels wider than the white one drawn over it, leaving a one-pixel rim
    // on each side: width 3 gives black 5, white 3. FlatCap stops both strokes at the path's ends.
    p.setPen(QPen(Qt::black, width + 2.0, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(Qt::white, width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPath(path);
}

// A double-headed arrow through the centre, horizontal before the turn by angle
// (degrees, clockwise on the screen), half as long as `reach` pixels each way.
QPainterPath DoubleArrow(double angleDeg, double reach)
{
    const double head = 5.0;
    const double shaft = 1.5;
    QPolygonF poly;
    // The outline is built about the origin: tips at plus and minus reach, heads 5 pixels long and
    // 10 wide, shaft 3 wide. With reach 12 the arrow spans 24 pixels.
    poly << QPointF(-reach, 0) << QPointF(-reach + head, -head) << QPointF(-reach + head, -shaft)
         << QPointF(reach - head, -shaft) << QPointF(reach - head, -head) << QPointF(reach, 0)
         << QPointF(reach - head, head) << QPointF(reach - head, shaft)
         << QPointF(-reach + head, shaft) << QPointF(-reach + head, head) << QPointF(-reach, 0);
    // QTransform applies the rotation before the translation, so the arrow turns about its own
    // midpoint and then moves to the centre.
    QTransform t;
    t.translate(kCentre, kCentre);
    t.rotate(angleDeg);
    QPainterPath path;
    path.addPolygon(t.map(poly));
    path.closeSubpath();
    return path;
}

// The direction each sizing cursor points along.
double ArrowAngle(TTsuchiCursor c)
{
    switch (c) {
    case TTsuchiCursor::RoNWSE:
    case TTsuchiCursor::BtNWSE:
        return 45.0;
    case TTsuchiCursor::RoNESW:
    case TTsuchiCursor::BtNESW:
        return -45.0;
    case TTsuchiCursor::RoNS:
    case TTsuchiCursor::BtNS:
        return 90.0;
    default:
        return 0.0;
    }
}

void DrawRotation(QPainter& p)
{
    // Three quarters of a circle with an arrow head at its open end.
    const double radius = 9.0;
    QPainterPath arc;
    const QRectF box(kCentre - radius, kCentre - radius, 2 * radius, 2 * radius);
    // Qt measures arc angles counter-clockwise from three o'clock, so the arc starts at the top
    // and its 270-degree sweep ends at the right-hand point, where tip sits.
    arc.arcMoveTo(box, 90.0);
    arc.arcTo(box, 90.0, 270.0);
    StrokeOutlined(p, arc, 3.0);
    QPolygonF head;
    const QPointF tip(kCentre + radius, kCentre);
    // A triangle with a 12-pixel base one pixel above the tip and its point 6 pixels below it.
    head << QPointF(tip.x() - 6, tip.y() - 1) << QPointF(tip.x() + 6, tip.y() - 1)
         << QPointF(tip.x(), tip.y() + 6) << QPointF(tip.x() - 6, tip.y() - 1);
    QPainterPath path;
    path.addPolygon(head);
    path.closeSubpath();
    DrawOutlined(p, path);
    // The pivot.
    p.setPen(QPen(Qt::black, 1.0));
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(kCentre, kCentre), 1.5, 1.5);
}

// A small slanted quadrilateral: the sign of free distortion.
void DrawDistortMark(QPainter& p)
{
    QPolygonF quad;
    quad << QPointF(2, 4) << QPointF(11, 1) << QPointF(9, 10) << QPointF(1, 11) << QPointF(2, 4);
    QPainterPath path;
    path.addPolygon(quad);
    path.closeSubpath();
    DrawOutlined(p, path);
}

// A hollow square at the centre: the pivot that scaling keeps.
void DrawCentreMark(QPainter& p)
{
    p.setPen(QPen(Qt::black, 1.0));
    p.setBrush(Qt::white);
    // A 7 x 7 white square with a 2 x 2 black dot, both centred on kCentre.
    p.drawRect(QRectF(kCentre - 3.5, kCentre - 3.5, 7.0, 7.0));
    p.setBrush(Qt::black);
    p.drawRect(QRectF(kCentre - 1.0, kCentre - 1.0, 2.0, 2.0));
}

void DrawHand(QPainter& p, bool closed)
{
    QPainterPath hand;
    // Winding fill and simplified() below merge the overlapping palm, finger and thumb rectangles
    // into one outline, so the rim runs only around the hand.
    hand.setFillRule(Qt::WindingFill);
    // Palm.
    hand.addRoundedRect(QRectF(8.5, 14.5, 15.0, 12.0), 4.0, 4.0);
    // Four fingers, long and spread for the open hand, short knuckles for the fist.
    const double top = closed ? 11.5 : 4.5;
    const double heights[4] = {
        closed ? 5.0 : 12.0, closed ? 5.0 : 14.0, closed ? 5.0 : 13.0, closed ? 5.0 : 10.0};
    for (int i = 0; i < 4; ++i) {
        const double x = 8.5 + i * 3.75;
        // Open hand: each top is pushed down by 14 - height, so every finger ends at 22.5, e.g.
        // height 10 starts at 8.5. Closed: all start at 11.5, 9 tall, overlapping the palm from
        // 14.5.
        const double y = top + (closed ? 0.0 : (14.0 - heights[i]));
        hand.addRoundedRect(QRectF(x, y, 3.75, heights[i] + 4.0), 1.8, 1.8);
    }
    // Thumb.
    if (closed)
        hand.addRoundedRect(QRectF(5.5, 16.5, 6.0, 4.0), 1.8, 1.8);
    else
        hand.addRoundedRect(QRectF(3.0, 13.0, 8.0, 4.0), 1.8, 1.8);
    DrawOutlined(p, hand.simplified());
}

} // namespace

bool IsOwnCursor(TTsuchiCursor cursor)
{
    // Relies on the own cursors forming one contiguous run of enum values from RoTurn to BtEW.
    return cursor >= TTsuchiCursor::RoTurn && cursor <= TTsuchiCursor::BtEW;
}

const char* CursorResourceName(TTsuchiCursor cursor)
{
    switch (cursor) {
    case TTsuchiCursor::RoTurn:
        return "ROTURN";
    case TTsuchiCursor::RoNWSE:
        return "RONWSE";
    case TTsuchiCursor::RoNESW:
        return "RONESW";
    case TTsuchiCursor::Hand1:
        return "HAND1";
    case TTsuchiCursor::Hand2:
        return "HAND2";
    case TTsuchiCursor::RoNS:
        return "RONS";
    case TTsuchiCursor::RoEW:
        return "ROEW";
    case TTsuchiCursor::BtNWSE:
        return "BTNWSE";
    case TTsuchiCursor::BtNESW:
        return "BTNESW";
    case TTsuchiCursor::BtNS:
        return "BTNS";
    case TTsuchiCursor::BtEW:
        return "BTEW";
    default:
        return "";
    }
}

int CursorScreenIndex(TTsuchiCursor cursor)
{
    if (!IsOwnCursor(cursor))
        return 0;
    // RoTurn gets 1 and each following enum value one more; stock cursors get 0.
    return static_cast<int>(cursor) - static_cast<int>(TTsuchiCursor::RoTurn) + 1;
}

TTsuchiCursor HoverCursor(TDragMode hitCode)
{
    // Edge and corner scaling use stock sizing cursors, centred scaling the Bt ones, corner
    // distortion the Ro diagonals, Rotate RoTurn; any other hit code gives Arrow.
    switch (hitCode) {
    case TDragMode::Move:
        return TTsuchiCursor::SizeAll;
    case TDragMode::ScaleTopLeft:
    case TDragMode::ScaleBottomRight:
        return TTsuchiCursor::SizeNWSE;
    case TDragMode::ScaleBottomLeft:
    case TDragMode::ScaleTopRight:
        return TTsuchiCursor::SizeNESW;
    case TDragMode::ScaleTop:
    case TDragMode::ScaleBottom:
        return TTsuchiCursor::SizeNS;
    case TDragMode::ScaleLeft:
    case TDragMode::ScaleRight:
        return TTsuchiCursor::SizeWE;
    case TDragMode::Rotate:
        return TTsuchiCursor::RoTurn;
    case TDragMode::CentredTopLeft:
    case TDragMode::CentredBottomRight:
        return TTsuchiCursor::BtNWSE;
    case TDragMode::CentredBottomLeft:
    case TDragMode::CentredTopRight:
        return TTsuchiCursor::BtNESW;
    case TDragMode::CentredTop:
    case TDragMode::CentredBottom:
        return TTsuchiCursor::BtNS;
    case TDragMode::CentredLeft:
    case TDragMode::CentredRight:
        return TTsuchiCursor::BtEW;
    case TDragMode::DistortTopLeft:
    case TDragMode::DistortBottomRight:
        return TTsuchiCursor::RoNWSE;
    case TDragMode::DistortBottomLeft:
    case TDragMode::DistortTopRight:
        return TTsuchiCursor::RoNESW;
    default:
        return TTsuchiCursor::Arrow;
    }
}

TCursorImage MakeCursorImage(TTsuchiCursor cursor, double ratio)
{
    TCursorImage result;
    result.Cursor = cursor;
    result.Name = CursorResourceName(cursor);
    result.ScreenIndex = CursorScreenIndex(cursor);
    // Stock cursors come back with name and index set but no image.
    if (!IsOwnCursor(cursor))
        return result;
    // Zero, negative, NaN and infinite ratios fall back to 1; the rest is clamped, e.g. 10 becomes
    // 8 and 0.1 becomes 0.25.
    if (!(ratio > 0.0) || !std::isfinite(ratio))
        ratio = 1.0;
    ratio = std::clamp(ratio, 0.25, 8.0);
    // Drawn at the ratio's own size: the painter scales the figures, so a dense
    // screen gets sharp rims rather than a doubled 1x picture.
    const int size = static_cast<int>(std::ceil(kCursorImageSize * ratio));
    result.Image = QImage(size, size, QImage::Format_ARGB32);
    result.Image.setDevicePixelRatio(ratio);
    result.Image.fill(Qt::transparent);
    // The hot spot is in logical pixels at the image centre; integer division rounds it down for
    // an odd size.
    result.HotSpot = QPoint(kCursorImageSize / 2, kCursorImageSize / 2);

    QPainter p(&result.Image);
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (cursor) {
    case TTsuchiCursor::RoTurn:
        DrawRotation(p);
        break;
    case TTsuchiCursor::Hand1:
        DrawHand(p, false);
        break;
    case TTsuchiCursor::Hand2:
        DrawHand(p, true);
        break;
    case TTsuchiCursor::RoNWSE:
    case TTsuchiCursor::RoNESW:
    case TTsuchiCursor::RoNS:
    case TTsuchiCursor::RoEW:
        // The Ro arrows reach 12 pixels each way, two less than the Bt arrows, with the distortion
        // mark drawn over them.
        DrawOutlined(p, DoubleArrow(ArrowAngle(cursor), 12.0));
        DrawDistortMark(p);
        break;
    default: // the four Bt* cursors
        DrawOutlined(p, DoubleArrow(ArrowAngle(cursor), 14.0));
        DrawCentreMark(p);
        break;
    }
    return result;
}

std::vector<TCursorImage> MakeTsuchiCursors(double ratio)
{
    std::vector<TCursorImage> cursors;
    cursors.reserve(kOwnCursorCount);
    // One image per enum value from RoTurn to BtEW, so the element at position i has screen index
    // i + 1.
    for (int i = static_cast<int>(TTsuchiCursor::RoTurn);
         i <= static_cast<int>(TTsuchiCursor::BtEW); ++i)
        cursors.push_back(MakeCursorImage(static_cast<TTsuchiCursor>(i), ratio));
    return cursors;
}
