// The numeric spin edit and the file drop target, driven with real events.
#include "app/controls/BMDSpinEdit.h"
#include "app/controls/DROPDST.h"

#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Creates a spin edit with the given range, increment and decimal places. The fixed size gives the
// gauge test a known width.
std::unique_ptr<TBMDSpinEdit> MakeEdit(
    double minValue, double maxValue, double increment, int precision)
{
    auto edit = std::make_unique<TBMDSpinEdit>();
    edit->SetMinValue(minValue);
    edit->SetMaxValue(maxValue);
    edit->SetIncrement(increment);
    edit->SetPrecision(precision);
    edit->resize(120, 24);
    return edit;
}

TEST(BMDSpinEdit, SetValueClampsIntoANonEmptyRangeAndShowsPrecision)
{
    struct TCase {
        double Min, Max;
        int Precision;
        double Given;
        const char* Shown;
        double Read;
    };
    // Values outside the range clamp to the nearer bound. The text always shows precision
    // decimals, and the value reads back rounded to them.
    const TCase cases[] = {
        {0.01, 10, 2, 0, "0.01", 0.01},
        {0.01, 10, 2, 20, "10.00", 10},
        {0.01, 10, 2, 3.14159, "3.14", 3.14},
        {-1, 1, 3, -7, "-1.000", -1},
        // Equal bounds mean no limit at all.
        {0, 0, 1, -52.24, "-52.2", -52.2},
        {0, 0, 0, 1e6, "1000000", 1e6},
        // A tiny negative number rounds to zero without a minus sign.
        {0, 0, 2, -0.001, "0.00", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Min << ".." << c.Max << " given " << c.Given);
        auto edit = MakeEdit(c.Min, c.Max, 1, c.Precision);
        edit->SetValue(c.Given);
        EXPECT_EQ(edit->Field()->text().toStdString(), c.Shown);
        EXPECT_DOUBLE_EQ(edit->Value(), c.Read);
    }
}

TEST(BMDSpinEdit, EmptyOrMalformedTextReadsAsMinValueAndShowsIt)
{
    // Each text has no number. It reads as the minimum 0.5, and the field is rewritten as "0.50".
    for (const char* text : {"", "-", "+", ".", "1-2", "--3"}) {
        SCOPED_TRACE(text);
        auto edit = MakeEdit(0.5, 10, 1, 2);
        edit->SetValue(4);
        edit->Field()->setText(text);
        EXPECT_DOUBLE_EQ(edit->Value(), 0.5);
        EXPECT_EQ(edit->Field()->text(), "0.50");
    }
}

// The window must be active and the field focused so the key clicks go in as typing.
TEST(BMDSpinEdit, ClearedFieldBeingTypedInKeepsItsTextUntilEditingEnds)
{
    auto edit = MakeEdit(-5, 5, 1, 1);
    edit->show();
    edit->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(edit.get()));
    edit->SetValue(2);
    edit->Field()->setFocus();
    QTRY_VERIFY(edit->Field()->hasFocus());
    edit->Field()->selectAll();
    QTest::keyClick(edit->Field(), Qt::Key_Backspace);
    // While the field is empty it reads as the minimum, but the text is not refilled during
    // editing.
    EXPECT_DOUBLE_EQ(edit->Value(), -5);
    EXPECT_EQ(edit->Field()->text(), "");
    // A number typed into the emptied field is not mixed with the replacement.
    QTest::keyClicks(edit->Field(), "-3");
    EXPECT_DOUBLE_EQ(edit->Value(), -3);
    QTest::keyClick(edit->Field(), Qt::Key_Backspace);
    QTest::keyClick(edit->Field(), Qt::Key_Backspace);
    // Return ends editing. The emptied field then shows the minimum at one decimal place.
    QTest::keyClick(edit->Field(), Qt::Key_Return);
    EXPECT_EQ(edit->Field()->text(), "-5.0");
}

TEST(BMDSpinEdit, ChangeIsEmittedOnlyWhenTheNumberDiffers)
{
    // Of the five calls only -4, which clamps 3 to 0, and 7 change the shown number. Hence two
    // signals.
    auto edit = MakeEdit(0, 10, 1, 2);
    edit->SetValue(3);
    QSignalSpy spy(edit.get(), &TBMDSpinEdit::Change);
    edit->SetValue(3);
    edit->SetValue(3.001); // shows 3.00 again
    edit->SetValue(-4);    // clamps to 0
    edit->SetValue(-9);    // still 0
    edit->SetValue(7);
    EXPECT_EQ(spy.count(), 2);
}

TEST(BMDSpinEdit, TypingDropsForeignCharactersAndSignalsEachChange)
{
    auto edit = MakeEdit(0, 0, 1, 2);
    edit->show();
    edit->Field()->clear();
    QSignalSpy spy(edit.get(), &TBMDSpinEdit::Change);
    // Only 1, 2, . and 5 are kept, four accepted keystrokes and four signals. The comma is dropped
    // like the letters.
    QTest::keyClicks(edit->Field(), "1a2,b.5x");
    EXPECT_EQ(edit->Field()->text(), "12.5");
    EXPECT_DOUBLE_EQ(edit->Value(), 12.5);
    EXPECT_EQ(spy.count(), 4);
    edit->Field()->setText("7");
    EXPECT_EQ(spy.count(), 4) << "text set by the program is not typing";
}

TEST(BMDSpinEdit, ButtonsAndArrowKeysStepByIncrementWithinTheRange)
{
    // Both up and down can be given by button or by arrow key. Steps stop at the bounds 0 and 1.
    auto edit = MakeEdit(0, 1, 0.25, 2);
    edit->show();
    edit->SetValue(0.5);
    QSignalSpy spy(edit.get(), &TBMDSpinEdit::Change);
    struct TStep {
        const char* What;
        double Expected;
    };
    const TStep steps[] = {{"up", 0.75}, {"key up", 1}, {"up", 1}, {"down", 0.75},
        {"key down", 0.5}, {"key down", 0.25}, {"down", 0}, {"key down", 0}};
    for (const TStep& s : steps) {
        SCOPED_TRACE(s.What);
        const std::string what = s.What;
        if (what == "up")
            QTest::mouseClick(edit->UpButton(), Qt::LeftButton);
        else if (what == "down")
            QTest::mouseClick(edit->DownButton(), Qt::LeftButton);
        else
            QTest::keyClick(edit->Field(), what == "key up" ? Qt::Key_Up : Qt::Key_Down);
        EXPECT_DOUBLE_EQ(edit->Value(), s.Expected);
    }
    // Eight steps, of which the third up at 1 and the last down at 0 change nothing: 6 signals.
    EXPECT_EQ(spy.count(), 6);
}

TEST(BMDSpinEdit, PressingAndDraggingTheGuageSetsTheValue)
{
    // Range 0 .. 100 with no decimals, so a position along the gauge reads as a whole number.
    auto edit = MakeEdit(0, 100, 1, 0);
    edit->SetGuageHeight(2);
    edit->show();
    const QRect bar = edit->GuageRect();
    ASSERT_EQ(bar.height(), 2);
    ASSERT_GT(bar.width(), 50);
    QSignalSpy spy(edit.get(), &TBMDSpinEdit::Change);
    const int y = bar.center().y();
    // The value is already 0 when the left end is pressed, so no signal is sent.
    QTest::mousePress(edit.get(), Qt::LeftButton, {}, QPoint(bar.left(), y));
    EXPECT_DOUBLE_EQ(edit->Value(), 0);
    // Built by hand so that the move reports the left button as held, as a drag does.
    QMouseEvent move(QEvent::MouseMove, QPointF(bar.left() + bar.width() / 2.0, y),
        edit->mapToGlobal(QPointF(bar.left() + bar.width() / 2.0, y)), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(edit.get(), &move);
    EXPECT_DOUBLE_EQ(edit->Value(), 50);
    // A release beyond the right end sets nothing: the count stays at one signal, from the move.
    QTest::mouseRelease(edit.get(), Qt::LeftButton, {}, QPoint(bar.right() + 40, y));
    QMouseEvent after(QEvent::MouseMove, QPointF(bar.left(), y),
        edit->mapToGlobal(QPointF(bar.left(), y)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(edit.get(), &after);
    EXPECT_DOUBLE_EQ(edit->Value(), 50) << "moving after the release drags nothing";
    EXPECT_EQ(spy.count(), 1);
}

// Sends a drag-enter and a drop of urls to control, as the window system would.
struct TDropResult {
    bool EnterAccepted;
    bool DropAccepted;
};

// The enter and drop events share one mime object that lives for the call. Each event's accepted
// flag is read after it is delivered.
TDropResult Drop(QWidget* control, const QList<QUrl>& urls, QPoint point)
{
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control, &enter);
    QDropEvent drop(QPointF(point), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control, &drop);
    return {enter.isAccepted(), drop.isAccepted()};
}

TEST(DropDst, DroppingThreeFilesGivesOneFileDropWithAllNamesInOrder)
{
    QWidget control;
    TDropDst target(&control);
    EXPECT_TRUE(target.AcceptDrop());
    EXPECT_TRUE(control.acceptDrops());
    EXPECT_EQ(target.Control(), &control);
    QSignalSpy spy(&target, &TDropDst::FileDrop);
    // A space in a path must survive the trip through local-file urls.
    const QStringList files = {"/tmp/b.tga", "/tmp/a folder/c.png", "/tmp/a.xml"};
    QList<QUrl> urls;
    for (const QString& f : files)
        urls << QUrl::fromLocalFile(f);
    const TDropResult result = Drop(&control, urls, QPoint(12, 34));
    EXPECT_TRUE(result.EnterAccepted);
    EXPECT_TRUE(result.DropAccepted);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toStringList(), files);
    // One FileDrop signal carries every name in drop order, plus the drop point.
    EXPECT_EQ(spy[0][1].toPoint(), QPoint(12, 34));
}

TEST(DropDst, RefusesDropsWithoutLocalFilesOrWhileNotAccepting)
{
    struct TCase {
        const char* What;
        bool Accept;
        QList<QUrl> Urls;
        QStringList Expected;
    };
    // Web urls are skipped. A drop is accepted only when at least one local file remains, and only
    // while the target accepts drops.
    const TCase cases[] = {
        {"not accepting", false, {QUrl::fromLocalFile("/tmp/a.tga")}, {}},
        {"web address only", true, {QUrl("http://example.invalid/a.tga")}, {}},
        {"web address mixed in", true,
            {QUrl("http://example.invalid/a.tga"), QUrl::fromLocalFile("/tmp/b.tga")},
            {"/tmp/b.tga"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        QWidget control;
        TDropDst target(&control);
        target.SetAcceptDrop(c.Accept);
        // SetAcceptDrop is passed on to the widget's own acceptDrops flag.
        EXPECT_EQ(control.acceptDrops(), c.Accept);
        QSignalSpy spy(&target, &TDropDst::FileDrop);
        const TDropResult result = Drop(&control, c.Urls, QPoint(1, 1));
        EXPECT_EQ(result.EnterAccepted, !c.Expected.isEmpty());
        EXPECT_EQ(result.DropAccepted, !c.Expected.isEmpty());
        if (c.Expected.isEmpty()) {
            EXPECT_EQ(spy.count(), 0);
        } else {
            ASSERT_EQ(spy.count(), 1);
            EXPECT_EQ(spy[0][0].toStringList(), c.Expected);
        }
    }
}

} // namespace
