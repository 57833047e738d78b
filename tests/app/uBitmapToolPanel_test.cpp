// "Bitmap Tool": the enable rule, the channel values and the buttons' signals.
#include "PanelTestUtil.h"

#include "app/controls/BMDSpinEdit.h"
#include "app/uBitmapToolPanel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>

namespace {

TEST_F(Panels, BitmapToolEnableRuleAndValues)
{
    TScObject& a = Add("A");
    // B is visible and locked. Both objects get the same two points, so any case can read them.
    TScObject& b = Add("B", {true, true, false, false});
    for (TScObject* obj : {&a, &b}) {
        obj->Prim().Grid[2][3] = {0.5, -0.25, 0.1234567};
        obj->Prim().Grid[4][1] = {0.75, 0.0, -0.5};
    }
    // 0.5 * 128 + 127 = 191, and -0.25 * 128 + 127 = 95.
    const double channels[3] = {191.0, 95.0, 0.1234567 * 128 + 127}; // 142.80245..., unrounded

    struct TCase {
        const char* Name;
        bool HasRow;
        TScObject* Active;
        int Points;
        bool Step, Set;
    };
    // Step needs a selected row, an unlocked Active object and at least one selected point. Set
    // needs all of that with exactly one point.
    const TCase cases[] = {
        {"no selected row", false, &a, 1, false, false},
        {"locked", true, &b, 1, false, false},
        {"no Active", true, nullptr, 0, false, false},
        {"n = 0", true, &a, 0, false, false},
        {"n = 1", true, &a, 1, true, true},
        {"n = 2", true, &a, 2, true, false},
    };
    TBitmapToolPanel panel;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (TScObject* obj : {&a, &b}) {
            // Without a case Active, both objects are selected, so UpdateSelection leaves no
            // single Active.
            obj->Selected = c.Active ? obj == c.Active : true;
            obj->SelectAllPoints(false);
        }
        if (c.Active) {
            if (c.Points >= 1)
                c.Active->PointSelected[2][3] = true;
            if (c.Points >= 2)
                c.Active->PointSelected[4][1] = true;
            c.Active->UpdatePointSelection();
            ASSERT_EQ(c.Active->SelPointCount, c.Points);
        }
        FProject.UpdateSelection();
        ASSERT_EQ(FProject.Active, c.Active);

        panel.Refresh(c.HasRow, FProject);
        EXPECT_EQ(panel.StepLabel()->isEnabled(), c.Step);
        EXPECT_EQ(panel.StepEdit()->isEnabled(), c.Step);
        for (int axis = 0; axis < 3; ++axis)
            for (const int sign : {1, -1})
                EXPECT_EQ(panel.StepButton(axis, sign)->isEnabled(), c.Step) << axis << sign;
        EXPECT_EQ(panel.UpdateButton()->isEnabled(), c.Set);
        // The edits show the point's channels only for a single point. Otherwise they show 127,
        // which is coordinate 0.
        const bool onePoint = c.HasRow && c.Active && c.Points == 1;
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(panel.ValueEdit(axis)->isEnabled(), c.Set) << axis;
            EXPECT_NEAR(panel.ValueEdit(axis)->Value(), onePoint ? channels[axis] : 127.0, 5e-4)
                << axis;
        }
    }
}

TEST_F(Panels, BitmapToolButtonsEmitAxisSignAndValues)
{
    TBitmapToolPanel panel;
    EXPECT_DOUBLE_EQ(panel.Step(), 1.0);
    panel.StepEdit()->SetValue(2.5);
    EXPECT_DOUBLE_EQ(panel.Step(), 2.5);
    // The step edit starts at 1.0 and moves by 0.01 per click.
    EXPECT_EQ(panel.StepEdit()->Increment(), 0.01);

    struct TCase {
        int Axis, Sign;
        const char* Name;
    };
    const TCase cases[] = {{0, 1, "spBtnXUp"}, {0, -1, "spBtnXDn"}, {1, 1, "spBtnYUp"},
        {1, -1, "spBtnYDn"}, {2, 1, "spBtnZUp"}, {2, -1, "spBtnZDn"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QAbstractButton* button = panel.StepButton(c.Axis, c.Sign);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->objectName(), QString::fromLatin1(c.Name));
        // Enabled by hand, because click() does nothing on a disabled button.
        button->setEnabled(true);
        QSignalSpy spy(&panel, &TBitmapToolPanel::StepClicked);
        button->click();
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.first()[0].toInt(), c.Axis);
        EXPECT_EQ(spy.first()[1].toInt(), c.Sign);
    }
    // Only axes 0 .. 2 and signs +1 and -1 have buttons.
    EXPECT_EQ(panel.StepButton(3, 1), nullptr);
    EXPECT_EQ(panel.StepButton(0, 0), nullptr);

    panel.ValueEdit(0)->SetValue(10.5);
    panel.ValueEdit(1)->SetValue(0);
    panel.ValueEdit(2)->SetValue(255);
    // UpdateClicked carries the three edits' values unrounded, as doubles.
    panel.UpdateButton()->setEnabled(true);
    QSignalSpy spy(&panel, &TBitmapToolPanel::UpdateClicked);
    panel.UpdateButton()->click();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_DOUBLE_EQ(spy.first()[0].toDouble(), 10.5);
    EXPECT_DOUBLE_EQ(spy.first()[1].toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(spy.first()[2].toDouble(), 255.0);
}

} // namespace
