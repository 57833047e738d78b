// The layer list: click zones, icons in their zones, rows and the menu rule.
#include "PanelTestUtil.h"

#include "app/uLayerPanel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTreeWidget>

namespace {

TEST(LayerClickZone, ZonesAreTheDrawnColumns)
{
    struct TCase {
        int X, Width;
        TLayerZone Zone;
    };
    const TCase cases[] = {
        {0, 200, TLayerZone::Visibility},
        {19, 200, TLayerZone::Visibility},
        {20, 200, TLayerZone::Row},
        {100, 200, TLayerZone::Row},
        {159, 200, TLayerZone::Row},
        {160, 200, TLayerZone::Lock}, // left edge of the lock column
        {179, 200, TLayerZone::Lock},
        {180, 200, TLayerZone::PointEdit}, // left edge of the right-most 20 pixels
        {199, 200, TLayerZone::PointEdit},
        {10, 30, TLayerZone::Visibility}, // a narrow list: visibility wins
        {25, 30, TLayerZone::PointEdit},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("x " + std::to_string(c.X) + " of " + std::to_string(c.Width));
        EXPECT_EQ(LayerClickZone(c.X, c.Width), c.Zone);
    }
}

TEST_F(Panels, LayerRowsShowNamesIconsAndSelection)
{
    const TObjectFlags flags[] = {
        {true, false, false, false},
        {false, true, true, true},
        {true, true, false, true},
    };
    for (int i = 0; i < 3; ++i)
        Add("Obj" + std::to_string(i), flags[i]);
    TLayerPanel panel;
    panel.Rebuild(FProject);
    panel.Refresh(FProject);
    QTreeWidget* list = panel.List();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_TRUE(panel.HasSelectedRow());
    auto iconIs = [](const QTreeWidgetItem* item, int column, int index) {
        return item->icon(column).pixmap(kLayerIconSize).toImage() == LayerIcon(index).toImage();
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const QTreeWidgetItem* item = list->topLevelItem(i);
        const TObjectFlags& f = flags[i];
        EXPECT_EQ(item->text(0), QStringLiteral("Obj%1").arg(i));
        EXPECT_TRUE(iconIs(item, 0, f.Visible ? 0 : 1));
        EXPECT_TRUE(iconIs(item, 1, f.Locked ? 3 : 2));
        EXPECT_TRUE(iconIs(item, 2, f.PointEdit ? 5 : 4));
        EXPECT_EQ(item->isSelected(), f.Selected);
    }

    // A later refresh follows the objects, captions included.
    FProject[0].Name = "Renamed";
    FProject[0].Locked = true;
    FProject[1].Selected = false;
    FProject[2].Selected = false;
    panel.Refresh(FProject);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Renamed"));
    EXPECT_TRUE(iconIs(list->topLevelItem(0), 1, 3));
    EXPECT_FALSE(panel.HasSelectedRow());
}

TEST_F(Panels, LayerIconsAreDistinct)
{
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b)
            EXPECT_NE(LayerIcon(a).toImage(), LayerIcon(b).toImage()) << a << " " << b;
}

// The lock and grid icons, grey when off, bring a light tile of their own, so
// that the blue of a selected row does not show through and swallow them.
TEST_F(Panels, LockAndGridIconsKeepTheirOwnBackground)
{
    for (int index = 2; index < 6; ++index) {
        SCOPED_TRACE(index);
        const QImage icon = LayerIcon(index).toImage().convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                opaque += icon.pixelColor(x, y).alpha() == 255;
        EXPECT_GT(opaque, icon.width() * icon.height() * 9 / 10);
        EXPECT_GT(icon.pixelColor(2, 18).lightness(), 200) << "the tile is light";
    }
}

// Each flag changes the pixels of exactly the zone a click on it acts on.
TEST_F(Panels, LayerIconsAreDrawnInTheirClickZones)
{
    Add("A");
    TLayerPanel panel;
    ASSERT_NO_FATAL_FAILURE(Show(panel, 180, 120));
    panel.Refresh(FProject);
    QWidget* viewport = panel.List()->viewport();
    const int w = viewport->width();
    const QRect item = panel.List()->visualItemRect(panel.List()->topLevelItem(0));
    const QRect row(0, item.top(), w, item.height());
    EXPECT_EQ(panel.List()->columnWidth(0), w - 40);

    struct TCase {
        const char* Name;
        bool TScObject::*Flag;
        int Left; // the zone's pixel columns: Left .. Left + 19
    };
    const TCase cases[] = {
        {"Visible", &TScObject::Visible, 0},
        {"Locked", &TScObject::Locked, w - 40},
        {"PointEdit", &TScObject::PointEdit, w - 20},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        panel.Refresh(FProject);
        const QImage before = viewport->grab(row).toImage();
        FProject[0].*c.Flag = !(FProject[0].*c.Flag);
        panel.Refresh(FProject);
        const QImage after = viewport->grab(row).toImage();
        FProject[0].*c.Flag = !(FProject[0].*c.Flag);
        ASSERT_EQ(before.size(), after.size());
        bool inside = false;
        bool outside = false;
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x)
                if (before.pixel(x, y) != after.pixel(x, y))
                    (x >= c.Left && x < c.Left + kLayerIconSize ? inside : outside) = true;
        EXPECT_TRUE(inside);
        EXPECT_FALSE(outside);
    }
}

// True when some aligned 2 x 2 block of the picture holds two colours, which a
// 1x picture doubled never does.
bool HasOwnDevicePixels(const QImage& image)
{
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            if (image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p ||
                image.pixel(x + 1, y + 1) != p)
                return true;
        }
    return false;
}

// On a screen of twice the density the rows' icons are drawn from pictures of
// their own at twice the size, and the list paints those.
TEST_F(Panels, LayerIconsHaveTwiceDenseForms)
{
    Add("A", {true, true, true, false});
    TLayerPanel panel;
    ASSERT_NO_FATAL_FAILURE(Show(panel, 180, 120));
    panel.Rebuild(FProject);
    panel.Refresh(FProject);
    const QTreeWidgetItem* item = panel.List()->topLevelItem(0);
    const int indices[3] = {0, 3, 5};
    for (int column = 0; column < 3; ++column) {
        SCOPED_TRACE(column);
        const QPixmap dense = item->icon(column).pixmap(QSize(kLayerIconSize, kLayerIconSize), 2.0);
        EXPECT_EQ(dense.size(), QSize(2 * kLayerIconSize, 2 * kLayerIconSize));
        EXPECT_EQ(dense.devicePixelRatio(), 2.0);
        EXPECT_EQ(dense.toImage(), LayerIcon(indices[column], 2.0).toImage());
        EXPECT_TRUE(HasOwnDevicePixels(dense.toImage()));
        // The 1x form stays as it was.
        EXPECT_EQ(item->icon(column).pixmap(QSize(kLayerIconSize, kLayerIconSize), 1.0).toImage(),
            LayerIcon(indices[column]).toImage());
    }

    // The list paints the picture of its screen's ratio: where the eye is opaque,
    // the visibility zone shows exactly its pixels.
    QWidget* viewport = panel.List()->viewport();
    const double ratio = viewport->devicePixelRatioF();
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2")) {
        EXPECT_EQ(ratio, 2.0);
    }
    const QRect r = panel.List()->visualItemRect(item);
    const int top = r.top() + (r.height() - kLayerIconSize) / 2;
    const QImage zone = viewport->grab(QRect(0, top, kLayerIconSize, kLayerIconSize))
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32);
    const QImage eye = LayerIcon(0, ratio).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(zone.size(), eye.size());
    int opaque = 0;
    int differ = 0;
    for (int y = 0; y < eye.height(); ++y)
        for (int x = 0; x < eye.width(); ++x)
            if (qAlpha(eye.pixel(x, y)) == 255) {
                ++opaque;
                differ += eye.pixel(x, y) != zone.pixel(x, y);
            }
    EXPECT_GT(opaque, eye.width() * eye.height() / 8);
    EXPECT_EQ(differ, 0);
}

TEST_F(Panels, LayerClickReportsSelectionAndZone)
{
    for (const char* name : {"A", "B", "C"})
        Add(name);
    TLayerPanel panel;
    ASSERT_NO_FATAL_FAILURE(Show(panel, 200, 150));
    panel.Refresh(FProject);
    QTreeWidget* list = panel.List();
    QWidget* viewport = list->viewport();
    const int w = viewport->width();
    const int y = list->visualItemRect(list->topLevelItem(1)).center().y();

    struct TCase {
        const char* Name;
        int X;
        TLayerZone Zone;
    };
    const TCase cases[] = {
        {"left-most 20 pixels", 5, TLayerZone::Visibility},
        {"middle", w / 2, TLayerZone::Row},
        {"next 20 pixels", w - 30, TLayerZone::Lock},
        {"right-most 20 pixels", w - 5, TLayerZone::PointEdit},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        panel.Refresh(FProject); // nothing selected
        QSignalSpy spy(&panel, &TLayerPanel::Clicked);
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(c.X, y));
        ASSERT_EQ(spy.count(), 1);
        const QList<QVariant> args = spy.takeFirst();
        EXPECT_EQ(args[0].value<QList<bool>>(), (QList<bool>{false, true, false}));
        EXPECT_EQ(args[1].toInt(), c.X);
        EXPECT_EQ(args[2].toInt(), w);
        EXPECT_EQ(LayerClickZone(args[1].toInt(), args[2].toInt()), c.Zone);
    }

    // Ctrl+click adds a row; whole rows are selected.
    QSignalSpy spy(&panel, &TLayerPanel::Clicked);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier,
        QPoint(w / 2, list->visualItemRect(list->topLevelItem(2)).center().y()));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst()[0].value<QList<bool>>(), (QList<bool>{false, true, true}));
    EXPECT_EQ(list->selectionModel()->selectedIndexes().size(), 2 * 3);

    // A right click is no click: nothing emitted, nothing selected anew.
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier,
        QPoint(w / 2, list->visualItemRect(list->topLevelItem(0)).center().y()));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(list->topLevelItem(0)->isSelected());
}

TEST_F(Panels, LayerMenuOnlyWhileARowIsSelected)
{
    Add("A");
    Add("B", {true, false, false, true});
    TLayerPanel panel;
    QMenu menu;
    menu.addAction(QStringLiteral("Visible"));
    panel.SetContextMenu(&menu);
    ASSERT_NO_FATAL_FAILURE(Show(panel, 200, 150));
    QWidget* viewport = panel.List()->viewport();
    auto rightClick = [&] {
        const QPoint at(10, 10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
    };

    panel.Refresh(FProject);
    rightClick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }));
    menu.close();

    FProject[1].Selected = false;
    panel.Refresh(FProject);
    rightClick();
    // popup() shows the menu at once, so not shown now means not shown.
    EXPECT_FALSE(menu.isVisible());
}

} // namespace
