// "Object Info": the object that supplies the values, the signals, ranges and steps.
#include "PanelTestUtil.h"

#include "app/controls/BMDSpinEdit.h"
#include "app/uObjectInfoPanel.h"
#include "core/uDbl3D.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>

namespace {

TEST_F(Panels, ObjectInfoTakesTheFirstSelectedUnlockedVisibleObject)
{
    TScObject& locked = Add("Locked", {true, true, false, true});
    TScObject& hidden = Add("Hidden", {false, false, false, true});
    TScObject& unlocked = Add("Free", {true, false, false, true});
    locked.Position = {1, 2, 3};
    hidden.Position = {-1, -2, -3};
    unlocked.Position = {4.5, -5.25, 6};
    unlocked.Scale = {0.5, 2, 3};
    unlocked.SetRotation(QuatFromEulerDeg({10, 20, 30}));
    const TDbl3D euler = QuatToEulerDeg(unlocked.Rotation);

    struct TCase {
        const char* Name;
        bool LockedSelected, HiddenSelected, FreeSelected;
        bool Enabled;
    };
    const TCase cases[] = {
        {"locked and unlocked", true, false, true, true},
        {"hidden and unlocked", false, true, true, true},
        {"only locked", true, false, false, false},
        {"only hidden", false, true, false, false},
        {"nothing", false, false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TObjectInfoPanel panel;
        locked.Selected = c.LockedSelected;
        hidden.Selected = c.HiddenSelected;
        unlocked.Selected = c.FreeSelected;
        QSignalSpy position(&panel, &TObjectInfoPanel::PositionChanged);
        QSignalSpy size(&panel, &TObjectInfoPanel::SizeChanged);
        QSignalSpy rotation(&panel, &TObjectInfoPanel::RotationChanged);
        panel.Refresh(FProject);
        EXPECT_EQ(position.count() + size.count() + rotation.count(), 0);
        for (int n = 1; n <= 9; ++n)
            EXPECT_EQ(panel.Edit(n)->isEnabled(), c.Enabled) << "edit " << n;
        if (!c.Enabled)
            continue;
        const double expected[9] = {4.5, -5.25, 6, 0.5, 2, 3, euler[0], euler[1], euler[2]};
        for (int n = 1; n <= 9; ++n)
            EXPECT_NEAR(panel.Edit(n)->Value(), expected[n - 1], 0.005) << "edit " << n;
    }
}

// Edits 7 to 9 start at 10, 20 and 30, so a rotation signal's untouched angles have known values
// that are not zero.
TEST_F(Panels, ObjectInfoEditsEmitTheirAxisAndValue)
{
    Add("A", {true, false, false, true});
    TObjectInfoPanel panel;
    panel.Refresh(FProject);
    // Writing the value directly, as a refresh would, emits nothing, so these three set-ups put
    // nothing into the spies made below.
    panel.Edit(7)->SetValue(10);
    panel.Edit(8)->SetValue(20);
    panel.Edit(9)->SetValue(30);

    struct TCase {
        int Edit;
        double Value;
        const char* Signal; // P position, S size, R rotation
        int Axis;
    };
    // Edits 1 to 3 belong to the position signal, 4 to 6 to size and 7 to 9 to rotation; within
    // each group the axis runs 0, 1, 2 in edit order.
    const TCase cases[] = {
        {1, -2.5, "P", 0},
        {2, 7.125, "P", 1},
        {3, 0.5, "P", 2},
        {4, 0.25, "S", 0},
        {5, 2, "S", 1},
        {6, 9.5, "S", 2},
        {7, -45, "R", 0},
        {8, 90, "R", 1},
        {9, 135.5, "R", 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("edit " + std::to_string(c.Edit));
        // The spies are made anew for each case, so a count of 1 below means exactly this case's
        // edit emitted.
        QSignalSpy position(&panel, &TObjectInfoPanel::PositionChanged);
        QSignalSpy size(&panel, &TObjectInfoPanel::SizeChanged);
        QSignalSpy rotation(&panel, &TObjectInfoPanel::RotationChanged);
        // The value is typed; it is emitted once, when the edit is finished.
        QLineEdit* field = panel.Edit(c.Edit)->Field();
        field->selectAll();
        QTest::keyClicks(field, QString::number(c.Value));
        // Typing alone emits nothing; only Return finishes the edit.
        EXPECT_EQ(position.count() + size.count() + rotation.count(), 0);
        QTest::keyClick(field, Qt::Key_Return);
        // The first letter of the case's Signal picks the spy that should hold the single
        // emission.
        QSignalSpy& spy = c.Signal[0] == 'P' ? position : c.Signal[0] == 'S' ? size : rotation;
        ASSERT_EQ(position.count() + size.count() + rotation.count(), 1);
        ASSERT_EQ(spy.count(), 1);
        const QList<QVariant> args = spy.takeFirst();
        if (c.Signal[0] == 'R') {
            // All three angles travel together, the others as they stand.
            double angles[3] = {
                panel.Edit(7)->Value(), panel.Edit(8)->Value(), panel.Edit(9)->Value()};
            // The edited axis takes the typed value and the other two come from the panel; e.g.
            // the edit-8 case expects (-45, 90, 30), because the edit-7 case left -45 in edit 7.
            angles[c.Axis] = c.Value;
            for (int a = 0; a < 3; ++a)
                EXPECT_DOUBLE_EQ(args[a].toDouble(), angles[a]);
        } else {
            // Position and size signals carry the axis index and the one value, not the whole
            // triple.
            EXPECT_EQ(args[0].toInt(), c.Axis);
            EXPECT_DOUBLE_EQ(args[1].toDouble(), c.Value);
        }
    }

    // A value written by a refresh is no edit; a spin arrow finishes one at once.
    QSignalSpy size(&panel, &TObjectInfoPanel::SizeChanged);
    // SetValue stands in for a refresh here: the value changes with no signal.
    panel.Edit(5)->SetValue(1.5);
    EXPECT_EQ(size.count(), 0);
    panel.Edit(5)->UpButton()->click();
    ASSERT_EQ(size.count(), 1);
    EXPECT_EQ(size.last()[0].toInt(), 1);
    // The up arrow adds one increment to 1.5 and emits at once on axis 1, the middle size edit.
    EXPECT_DOUBLE_EQ(size.last()[1].toDouble(), 1.5 + panel.Edit(5)->Increment());
}

TEST_F(Panels, ObjectInfoRangesAndIncrements)
{
    TObjectInfoPanel panel;
    struct TCase {
        int Edit;
        double Min, Max;
        int Precision;
    };
    // Only the first and last edit of each group are checked; position allows -10..10 and size
    // 0.01..10 with 3 decimals, rotation -180..180 with 2.
    const TCase cases[] = {
        {1, -10, 10, 3},
        {3, -10, 10, 3},
        {4, 0.01, 10, 3},
        {6, 0.01, 10, 3},
        {7, -180, 180, 2},
        {9, -180, 180, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("edit " + std::to_string(c.Edit));
        EXPECT_EQ(panel.Edit(c.Edit)->MinValue(), c.Min);
        EXPECT_EQ(panel.Edit(c.Edit)->MaxValue(), c.Max);
        EXPECT_EQ(panel.Edit(c.Edit)->Precision(), c.Precision);
    }
    // The first argument becomes the step of edits 1 to 6; with 8 the rotation edits step by 45
    // degrees, which is 360 / 8.
    panel.ApplySpinIncrements(0.125, 8);
    for (int n = 1; n <= 9; ++n)
        EXPECT_DOUBLE_EQ(panel.Edit(n)->Increment(), n <= 6 ? 0.125 : 45.0) << "edit " << n;
    // Indices outside 1..9 return null instead of an edit.
    EXPECT_EQ(panel.Edit(0), nullptr);
    EXPECT_EQ(panel.Edit(10), nullptr);
}

// A refresh between keystrokes leaves the field being typed in alone while its
// text already stands for the object's value.
TEST_F(Panels, ObjectInfoRefreshSparesTheFieldBeingTyped)
{
    TScObject& obj = Add("A", {true, false, false, true});
    TObjectInfoPanel panel;
    panel.Refresh(FProject);
    QLineEdit* field = panel.Edit(1)->Field();
    field->selectAll();
    // "1." is partly typed text whose value already equals the 1.0 written next, so the refresh
    // keeps the text.
    QTest::keyClicks(field, QStringLiteral("1."));
    obj.Position[0] = 1.0;
    panel.Refresh(FProject);
    EXPECT_EQ(field->text(), QStringLiteral("1."));
    // Fields not being typed in are rewritten in the 3-decimal format.
    EXPECT_EQ(panel.Edit(2)->Field()->text(), QStringLiteral("0.000"));

    obj.Position[0] = 2.0; // changed elsewhere: the field follows
    panel.Refresh(FProject);
    EXPECT_EQ(field->text(), QStringLiteral("2.000"));
}

} // namespace
