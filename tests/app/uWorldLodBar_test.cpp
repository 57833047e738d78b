// The preview pane's world level-of-detail choice in the running window.
#include "uMainFrmFixture.h"

#include "app/uWorldLodBar.h"
#include "preview/uPreviewWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using WorldLodBar = MainFrmTest;

TEST_F(WorldLodBar, ChoosingALevelRebuildsThePreviewAndNamesTheSampledGrid)
{
    Start({WriteSculptMap("ball.tga", "32x32")});
    ASSERT_EQ(Project().Count(), 1);
    auto* box = Frm->findChild<QComboBox*>(QStringLiteral("WorldLodBox"));
    auto* text = Frm->findChild<QLabel*>(QStringLiteral("WorldLodText"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(box->currentText(), "Editor");
    EXPECT_TRUE(text->text().isEmpty());
    const TPreviewScene& scene = Frm->Preview()->Scene();
    EXPECT_EQ(scene.Form(0).VertexColumns, 33);

    struct TCase {
        const char* Choice;
        int Points;
        const char* Text;
    };
    const TCase cases[] = {
        {"World: Lowest", 7, "7 \u00d7 7 of 33 \u00d7 33"},
        {"World: Low", 9, "9 \u00d7 9 of 33 \u00d7 33"},
        {"World: Medium", 17, "17 \u00d7 17 of 33 \u00d7 33"},
        {"World: High", 33, "33 \u00d7 33 of 33 \u00d7 33"},
        {"Editor", 33, ""},
        {"World: Lowest", 7, "7 \u00d7 7 of 33 \u00d7 33"},
    };
    for (const TCase& tc : cases) {
        SCOPED_TRACE(tc.Choice);
        // As the user picks it: focus the box and step through it with the keys.
        box->setFocus();
        const int target = box->findText(tc.Choice);
        ASSERT_GE(target, 0);
        while (box->currentIndex() != target)
            QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return scene.Form(0).VertexColumns == tc.Points &&
                scene.Form(0).VertexRows == tc.Points;
        })) << scene.Form(0).VertexColumns;
        EXPECT_EQ(text->text().toStdString(), tc.Text);
        WaitIdle();
    }
}

TEST_F(WorldLodBar, ShadedLightsThePreviewAndIsRemembered)
{
    Settings.PreviewShaded = false;
    Start({WriteSculptMap("ball.tga", "32x32")});
    auto* shaded = Frm->findChild<QCheckBox*>(QStringLiteral("ShadedBox"));
    ASSERT_NE(shaded, nullptr);
    TPreviewWidget& preview = *Frm->Preview();
    EXPECT_FALSE(shaded->isChecked());
    EXPECT_FALSE(preview.Scene().Shaded);
    const QImage unlit = preview.grabFramebuffer();

    QTest::mouseClick(shaded, Qt::LeftButton, {}, QPoint(6, shaded->height() / 2));
    EXPECT_TRUE(shaded->isChecked());
    EXPECT_TRUE(preview.Scene().Shaded);
    EXPECT_TRUE(Settings.PreviewShaded);
    WaitIdle();
    // The ball's rim turns from the eye: lit, it is no longer one flat white.
    EXPECT_NE(preview.grabFramebuffer(), unlit);

    AnswerMessageBox(QMessageBox::Discard); // the added map is not saved
    Frm->close();
    Frm.reset();
    Settings.PreviewShaded = false;
    LoadSettings();
    EXPECT_TRUE(Settings.PreviewShaded);
}

} // namespace
