// The "Name LoD files for the uploader" check box of the Collada Option dialog.
#include "app/uColladaDlg.h"

#include <QCheckBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(ColladaDlgUploaderNames, TheCheckBoxShowsAndStoresTheSetting)
{
    TColladaDlg dlg;
    EXPECT_EQ(dlg.UploaderNamesBox->text(), "Name LoD files for the uploader");
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        TSettings current;
        current.UploaderNames = on;
        dlg.Load(current);
        EXPECT_EQ(dlg.UploaderNamesBox->isChecked(), on);
        EXPECT_EQ(dlg.Store(current).UploaderNames, on);
        // A click on the box, as the user makes it, flips the stored value and
        // leaves the other choices alone.
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QTest::mouseClick(dlg.UploaderNamesBox, Qt::LeftButton, {},
            QPoint(8, dlg.UploaderNamesBox->height() / 2));
        const TSettings stored = dlg.Store(current);
        EXPECT_EQ(stored.UploaderNames, !on);
        EXPECT_EQ(stored.SaveLOD, current.SaveLOD);
        EXPECT_EQ(stored.SaveCubePhisics, current.SaveCubePhisics);
        dlg.hide();
    }
}

} // namespace
