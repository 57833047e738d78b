// The dialogs of the whole-grid commands: the offset options by stitching type
// and the symmetry-plane choice.
#include "app/uMirrorDlg.h"
#include "app/uOffsetDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Enabled state of the offset dialog's four controls: the X and Y shift lists and the half-turn
// and quarter-turn boxes.
struct TEnabling {
    bool X, Y, Rotate180, Rotate90;
};

// Reads the four enabled flags in TEnabling's field order, so whole states can be compared case by
// case.
TEnabling EnablingOf(const TOffsetDlg& dlg)
{
    return {dlg.ComboBox1->isEnabled(), dlg.ComboBox2->isEnabled(), dlg.CheckBox1->isEnabled(),
        dlg.CheckBox2->isEnabled()};
}

// Compares field by field rather than as a whole struct, so a failure names the control that
// differs.
void ExpectEnabling(const TOffsetDlg& dlg, const TEnabling& expected)
{
    const TEnabling got = EnablingOf(dlg);
    EXPECT_EQ(got.X, expected.X);
    EXPECT_EQ(got.Y, expected.Y);
    EXPECT_EQ(got.Rotate180, expected.Rotate180);
    EXPECT_EQ(got.Rotate90, expected.Rotate90);
}

TEST(OffsetDlg, EnablesByStitchTypeAndSquareGrid)
{
    struct TCase {
        TStitchType Type;
        bool Square;
        TEnabling Expected;
    };
    // Spheres and cylinders allow only an X shift and a half turn; tori and planes allow both
    // shifts, and the quarter turn only on a square grid, where the oblong cases stand for a grid
    // of 33 by 17 points.
    const TCase cases[] = {
        {stSphere, true, {true, false, true, false}},
        {stCylinder, true, {true, false, true, false}},
        {stTorus, true, {true, true, true, true}},
        {stTorus, false, {true, true, true, false}}, // 33 x 17
        {stPlane, true, {true, true, true, true}},
        {stPlane, false, {true, true, true, false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Type) << (c.Square ? " square" : " oblong"));
        TOffsetDlg dlg(c.Type, c.Square);
        EXPECT_EQ(dlg.windowTitle(), "Offset");
        EXPECT_EQ(dlg.ComboBox1->currentText(), "0");
        EXPECT_EQ(dlg.ComboBox2->currentText(), "0");
        ExpectEnabling(dlg, c.Expected);

        // A half turn clears and locks the shifts and the other box; undoing it
        // restores the enabling of the stitch type, never more.
        dlg.ComboBox1->setCurrentText("-4");
        // Ticking the half turn resets the X shift from "-4" to "0" and leaves only the half-turn
        // box enabled.
        dlg.CheckBox1->click();
        EXPECT_EQ(dlg.ComboBox1->currentText(), "0");
        ExpectEnabling(dlg, {false, false, true, false});
        dlg.CheckBox1->click();
        ExpectEnabling(dlg, c.Expected);
        // The quarter-turn round trip runs only where the stitch type allows it, and ticking the
        // quarter turn must leave the half turn unticked.
        if (c.Expected.Rotate90) {
            dlg.CheckBox2->click();
            ExpectEnabling(dlg, {false, false, false, true});
            EXPECT_FALSE(dlg.CheckBox1->isChecked());
            dlg.CheckBox2->click();
            ExpectEnabling(dlg, c.Expected);
        }
    }
}

TEST(OffsetDlg, ReturnsWhatItShowsHoweverItIsClosed)
{
    struct TCase {
        const char* How;
        bool Escape;
    };
    // Escape is expected to return the shown shifts just as OK does, so the dialog has no cancel
    // result.
    for (const TCase& c : {TCase{"OK", false}, TCase{"Escape", true}}) {
        SCOPED_TRACE(c.How);
        TOffsetChoice choice;
        // The zero-delay shot fires only once ExecuteOffsetDlg has entered its modal loop, so
        // activeModalWidget is the offset dialog; the captures by reference stay valid because
        // exec returns before the loop moves on.
        QTimer::singleShot(0, qApp, [&] {
            auto* dlg = qobject_cast<TOffsetDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            dlg->ComboBox1->setCurrentText("-16");
            dlg->ComboBox2->setCurrentText("8");
            if (c.Escape)
                QTest::keyClick(dlg, Qt::Key_Escape);
            else
                dlg->OkButton->click();
        });
        choice = ExecuteOffsetDlg(nullptr, stTorus, false);
        EXPECT_EQ(choice.X, -16);
        EXPECT_EQ(choice.Y, 8);
        EXPECT_FALSE(choice.Rotate180);
        EXPECT_FALSE(choice.Rotate90);
    }
    // Closing the window after ticking the quarter turn must still return that choice, with the
    // shifts at zero.
    QTimer::singleShot(0, qApp, [] {
        auto* dlg = qobject_cast<TOffsetDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->CheckBox2->click();
        dlg->close();
    });
    const TOffsetChoice turned = ExecuteOffsetDlg(nullptr, stPlane, true);
    EXPECT_EQ(turned.X, 0);
    EXPECT_TRUE(turned.Rotate90);
    EXPECT_FALSE(turned.Rotate180);
}

TEST(MirrorDlg, TheDefaultPlaneHasTheFocusAndAClickReturnsItsPlane)
{
    // Every default plane from 0 to 2 is paired with a click on each plane, or for -1 with a plain
    // close, which the function is expected to return as -1.
    for (int defaultPlane = 0; defaultPlane < 3; ++defaultPlane)
        for (int clicked = -1; clicked < 3; ++clicked) {
            SCOPED_TRACE(
                testing::Message() << "default " << defaultPlane << " clicked " << clicked);
            QTimer::singleShot(0, qApp, [&] {
                auto* dlg = qobject_cast<TMirrorDlg*>(QApplication::activeModalWidget());
                ASSERT_NE(dlg, nullptr);
                EXPECT_EQ(dlg->windowTitle(), "Flip Horizontal");
                // Focus is checked only once the window is active, since QApplication::focusWidget
                // reports focus only in the active window.
                EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
                EXPECT_EQ(QApplication::focusWidget(), dlg->Button(defaultPlane));
                if (clicked >= 0)
                    dlg->Button(clicked)->click();
                else
                    dlg->close();
            });
            EXPECT_EQ(ExecuteMirrorDlg(nullptr, "Flip Horizontal", defaultPlane), clicked);
        }
}

TEST(MirrorDlg, ReturnPressesTheFocusedPlane)
{
    QTimer::singleShot(0, qApp, [] {
        auto* dlg = qobject_cast<TMirrorDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
        // Return goes to the focused widget, which is the default plane 1, so it must act as a
        // click on plane 1.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(ExecuteMirrorDlg(nullptr, "Mirror Vertical", 1), 1);
}

TEST(MirrorDlg, PicturesShowTheLetterPairsInTheAxisColours)
{
    // Each picture holds red where X is named, green for Y and blue for Z; the
    // letters lie inside the plane's outline, which the scan keeps clear of.
    struct TCase {
        int Plane;
        bool Red, Green, Blue;
    };
    const TCase cases[] = {{0, true, true, false}, {1, false, true, true}, {2, true, false, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Plane);
        const QImage picture = MirrorPlanePicture(c.Plane).toImage();
        bool red = false, green = false, blue = false;
        // Scans an inner rectangle, x from 27 to 68 and y from 15 to 57, for opaque pixels that
        // are strong in one channel only.
        for (int y = 15; y < 58; ++y)
            for (int x = 27; x < 69; ++x) {
                const QColor p = picture.pixelColor(x, y);
                // Partly transparent pixels are skipped, so blended edges cannot pass for a
                // colour.
                if (p.alpha() < 250)
                    continue;
                red |= p.red() > 180 && p.green() < 60 && p.blue() < 60;
                // Green uses a lower threshold than red and blue, 120 against 180.
                green |= p.green() > 120 && p.red() < 60 && p.blue() < 60;
                blue |= p.blue() > 180 && p.red() < 60 && p.green() < 60;
            }
        EXPECT_EQ(red, c.Red);
        EXPECT_EQ(green, c.Green);
        EXPECT_EQ(blue, c.Blue);
    }
}

} // namespace
