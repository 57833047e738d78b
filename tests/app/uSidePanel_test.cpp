// The side panel: category panels, the tab rule, the layer height rule and a
// column that shows every text whole.
#include "PanelTestUtil.h"

#include "app/controls/BMDSpinEdit.h"
#include "app/uCategoryPanel.h"
#include "app/uLayerPanel.h"
#include "app/uScDocument.h"
#include "app/uSidePanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>

namespace {

TEST_F(Panels, TabPanelsFollowTheTab)
{
    // Each case builds its own view of the panels from this document, so the result depends only
    // on the tab passed to ApplyTabPanels.
    TScDocument doc;
    TSidePanel side(doc);
    struct TCase {
        int Tab;
        bool Tsuchi; // Object Info and TSUCHI Direction on, Bitmap Tool off
    };
    // Alternating 1, 0, 1, 0 checks each switch in both directions, including coming back to a tab
    // that was already applied once.
    const TCase cases[] = {{1, false}, {0, true}, {1, false}, {0, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE("tab " + std::to_string(c.Tab));
        side.ApplyTabPanels(c.Tab);
        // Enabled and expanded must agree for both TSUCHI panels, so a panel is never left open
        // but greyed out.
        for (TCategoryPanel* group : {side.ObjectInfoGroup(), side.TsuchiDirGroup()}) {
            EXPECT_EQ(group->isEnabled(), c.Tsuchi);
            EXPECT_EQ(group->Expanded(), c.Tsuchi);
        }
        EXPECT_EQ(side.BitmapToolGroup()->isEnabled(), !c.Tsuchi);
        EXPECT_EQ(side.BitmapToolGroup()->Expanded(), !c.Tsuchi);
        // The Layer panel stays on and open on both tabs.
        EXPECT_TRUE(side.LayerGroup()->isEnabled());
        EXPECT_TRUE(side.LayerGroup()->Expanded());
    }
    EXPECT_EQ(side.ObjectInfoGroup()->Caption(), QStringLiteral("Object Info"));
    EXPECT_EQ(side.BitmapToolGroup()->Caption(), QStringLiteral("Bitmap Tool"));
}

TEST_F(Panels, CategoryHeaderClickToggles)
{
    // The panel holds the content widget, so the test keeps only a raw pointer to it.
    TCategoryPanel panel(QStringLiteral("Layer"));
    auto* content = new QLabel(QStringLiteral("content"));
    panel.SetContent(content);
    // The panel must be shown before content->isVisible() can report true.
    ASSERT_NO_FATAL_FAILURE(Show(panel, 125, 100));
    EXPECT_TRUE(content->isVisible());
    QTest::mouseClick(panel.Header(), Qt::LeftButton);
    EXPECT_FALSE(panel.Expanded());
    EXPECT_FALSE(content->isVisible());
    QTest::mouseClick(panel.Header(), Qt::LeftButton);
    EXPECT_TRUE(panel.Expanded());
    EXPECT_TRUE(content->isVisible());
}

TEST_F(Panels, LayerPanelFillsTheRestDownToAHundredPixels)
{
    TScDocument doc;
    TSidePanel side(doc);
    auto layerHeight = [&] { return side.LayerGroup()->HeaderHeight() + side.Layer()->height(); };
    // The room the layer list cannot take is the two open TSUCHI panels plus the closed Bitmap
    // Tool header, as laid out on tab 0.
    const int others = side.ObjectInfoGroup()->ExpandedHeight() +
        side.TsuchiDirGroup()->ExpandedHeight() + side.BitmapToolGroup()->HeaderHeight();
    const int width = side.minimumSizeHint().width();
    ASSERT_NO_FATAL_FAILURE(Show(side, width, others + 400));

    struct TCase {
        int Height;
        int Layer;
    };
    // Above the floor the layer gets four pixels less than what remains, as in 400 → 396 and 600 →
    // 596; at 104 that rule gives exactly 100, and at 50 the floor of 100 still holds.
    const TCase cases[] = {
        {others + 400, 396},
        {others + 104, 100},
        {others + 50, 100}, // the column scrolls
        {others + 600, 596},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("height " + std::to_string(c.Height));
        side.resize(width, c.Height);
        // The resize is laid out through posted events, so the height is polled.
        ASSERT_TRUE(QTest::qWaitFor([&] { return layerHeight() == c.Layer; })) << layerHeight();
        // The Bitmap tab keeps the list's height, and the Bitmap Tool fits in
        // the room the two closed panels leave.
        side.ApplyTabPanels(1);
        side.ApplyLayerHeight();
        EXPECT_EQ(layerHeight(), c.Layer);
        // Only above the floor must the column fit without a vertical scroll bar; at the floor it
        // may scroll.
        if (c.Layer > 100) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return side.verticalScrollBar()->maximum() == 0; }));
        }
        // Back on tab 0 before the next case, so the next resize is measured against the same open
        // panels that others was computed for.
        side.ApplyTabPanels(0);
    }
}

// At the panel's minimum width every caption, label and button text is shown
// whole and nothing reaches past the right edge.
TEST_F(Panels, NothingIsClippedAtTheMinimumWidth)
{
    // Three rows give the layer list text to check.
    for (const char* name : {"Object1", "Object2", "Object3"})
        Add(name, {true, false, false, true});
    TScDocument doc;
    TSidePanel side(doc);
    ASSERT_NO_FATAL_FAILURE(Show(side, side.minimumSizeHint().width(), 684));
    side.Layer()->Refresh(FProject);
    for (const int tab : {0, 1}) {
        SCOPED_TRACE("tab " + std::to_string(tab));
        side.ApplyTabPanels(tab);
        QApplication::processEvents();
        const auto widgets = side.widget()->findChildren<QWidget*>();
        for (QWidget* w : widgets) {
            // Hidden widgets and the spin edit's own parts are skipped.
            if (!w->isVisible() || qobject_cast<TBMDSpinEdit*>(w->parentWidget()))
                continue; // the spin edit lays out its own parts
            QString text;
            if (auto* label = qobject_cast<QLabel*>(w))
                text = label->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                text = button->text();
            else if (!qobject_cast<TBMDSpinEdit*>(w) && !qobject_cast<QComboBox*>(w))
                continue;
            SCOPED_TRACE((w->objectName() + " " + text).toStdString());
            EXPECT_GE(w->width(), w->minimumSizeHint().width());
            EXPECT_GE(w->height(), w->minimumSizeHint().height());
            // The widget's right edge, in viewport coordinates, must not pass the viewport width.
            EXPECT_LE(
                w->mapTo(side.viewport(), QPoint(w->width(), 0)).x(), side.viewport()->width());
        }
        // No horizontal scrolling means nothing is wider than the column.
        EXPECT_EQ(side.horizontalScrollBar()->maximum(), 0);
    }
}

} // namespace
