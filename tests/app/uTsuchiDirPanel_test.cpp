// "TSUCHI Direction": the cross of side buttons, the surface box and the edit level.
#include "PanelTestUtil.h"

#include "app/uTsuchiDirPanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>

namespace {

TEST_F(Panels, SideButtonsFormTheCubeCross)
{
    TTsuchiDirPanel panel;
    ASSERT_NO_FATAL_FAILURE(Show(panel, 125, 200));
    auto centre = [&](int tag) { return panel.SideButton(tag)->geometry().center(); };
    // 5 above the front (0), 2 below it, 4 left, 1 right, 3 right of 1.
    EXPECT_EQ(centre(5).x(), centre(0).x());
    EXPECT_LT(centre(5).y(), centre(0).y());
    EXPECT_EQ(centre(2).x(), centre(0).x());
    EXPECT_GT(centre(2).y(), centre(0).y());
    for (int tag : {4, 1, 3})
        EXPECT_EQ(centre(tag).y(), centre(0).y()) << tag;
    EXPECT_LT(centre(4).x(), centre(0).x());
    EXPECT_GT(centre(1).x(), centre(0).x());
    EXPECT_GT(centre(3).x(), centre(1).x());
    EXPECT_EQ(panel.SideButton(-1), nullptr);
    EXPECT_EQ(panel.SideButton(6), nullptr);
}

TEST_F(Panels, SideButtonClickPressesItAndEmitsItsTag)
{
    TTsuchiDirPanel panel;
    ASSERT_NO_FATAL_FAILURE(Show(panel, 125, 200));
    panel.SetSide(0);
    for (const int tag : {3, 5, 5, 2, 0, 4, 1}) { // 5 twice: a pressed button stays pressed
        SCOPED_TRACE("tag " + std::to_string(tag));
        QSignalSpy spy(&panel, &TTsuchiDirPanel::SideClicked);
        QTest::mouseClick(panel.SideButton(tag), Qt::LeftButton);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.takeFirst()[0].toInt(), tag);
        for (int other = 0; other < 6; ++other)
            EXPECT_EQ(panel.SideButton(other)->isChecked(), other == tag) << other;
    }
    QSignalSpy spy(&panel, &TTsuchiDirPanel::SideClicked);
    panel.SetSide(2);
    EXPECT_TRUE(panel.SideButton(2)->isChecked());
    EXPECT_FALSE(panel.SideButton(1)->isChecked());
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(Panels, SurfaceBoxAndEditLevel)
{
    TTsuchiDirPanel panel;
    ASSERT_NO_FATAL_FAILURE(Show(panel, 125, 200));
    QSignalSpy surface(&panel, &TTsuchiDirPanel::SurfaceOnlyToggled);
    QSignalSpy level(&panel, &TTsuchiDirPanel::EditLevelChosen);
    panel.SetSurfaceOnly(true);
    EXPECT_TRUE(panel.SurfaceBox()->isChecked());
    EXPECT_EQ(panel.SurfaceBox()->text(), QStringLiteral("Disp Only Surface"));
    QTest::mouseClick(panel.SurfaceBox(), Qt::LeftButton);
    ASSERT_EQ(surface.count(), 1);
    EXPECT_FALSE(surface.takeFirst()[0].toBool());

    struct TCase {
        int Level;
        const char* Text;
    };
    const TCase cases[] = {{1, "Near"}, {2, "Middle"}, {4, "Far"}};
    QComboBox* list = panel.EditLevelList();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        panel.SetEditLevel(c.Level);
        EXPECT_EQ(list->currentText(), QString::fromLatin1(c.Text));
        EXPECT_EQ(level.count(), 0);
        list->setCurrentIndex(-1);
        emit list->activated(list->findText(QString::fromLatin1(c.Text)));
        ASSERT_EQ(level.count(), 1);
        EXPECT_EQ(level.takeFirst()[0].toInt(), c.Level);
    }
}

} // namespace
