/*
 * Tests the mesh import dialog. It checks its defaults and first preview, and when baking by UV
 * and merging are offered. It checks that each option change bakes a new preview, that an
 * unbakeable mesh disables OK, and the choice ExecuteImportMeshDlg returns. Choose and WhenOpen
 * drive the dialog as a user would, and BallAndRing builds the two-part scene most tests share.
 * The last test checks the preview picture's layout pixel by pixel.
 */
#include "app/uImportMeshDlg.h"

#include "../sculptfiles/MeshTestUtil.h"
#include "sculptfiles/uScFileIO.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace meshtest;

// Selects by the shown text and asserts the entry exists.
void Choose(QComboBox* list, const QString& text)
{
    const int index = list->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    list->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated in Qt, so the signal is sent by hand as a
    // user's choice would send it.
    emit list->activated(index);
}

// Runs action from inside the dialog's own event loop, once exec has started.
void WhenOpen(const std::function<void()>& action)
{
    // A zero-delay timer runs only once an event loop turns, so calling this before exec makes
    // action run inside the dialog's own loop.
    QTimer::singleShot(0, qApp, action);
}

std::vector<TScMeshPart> BallAndRing(bool ringUV)
{
    // A sphere of radius 1 centred at (-3, 0, 1), which the status reports as 2 x 2 x 2 m at that
    // point.
    TScMeshPart ball = Sphere(1.0, {-3, 0, 1}, true, 24, 12);
    ball.Name = "Ball";
    // ringUV decides whether the ring can be baked by UV, and with it whether ByUV is offered.
    TScMeshPart ring = Torus(2.0, 0.5, {4, 2, 0}, ringUV, 24, 12);
    ring.Name = "Ring";
    return {ball, ring};
}

TEST(ImportMeshDlg, OpensWithTheDefaultsAndAPreviewOfTheFirstObject)
{
    const std::vector<TScMeshPart> parts = BallAndRing(true);
    TImportMeshDlg dlg(parts, "/models/toys.obj");
    EXPECT_EQ(dlg.windowTitle(), "Import Mesh");
    EXPECT_EQ(dlg.StitchList->currentText(), "SPHERE");
    EXPECT_EQ(dlg.ColumnsList->currentText(), "32");
    EXPECT_EQ(dlg.RowsList->currentText(), "32");
    EXPECT_TRUE(dlg.ByUVButton->isEnabled());
    EXPECT_TRUE(dlg.ByUVButton->isChecked());
    EXPECT_TRUE(dlg.EachButton->isChecked());
    EXPECT_TRUE(dlg.MergeButton->isEnabled());
    EXPECT_TRUE(dlg.OkButton->isEnabled());
    EXPECT_FALSE(dlg.PreviewImage().isNull());
    EXPECT_NE(
        dlg.StatusLabel->text().indexOf("Ball: 2.000 x 2.000 x 2.000 m at (-3.000, 0.000, 1.000)"),
        -1)
        << dlg.StatusLabel->text().toStdString();
    EXPECT_NE(dlg.InfoLabel->text().indexOf("2 mesh(es)"), -1);

    const TImportMeshChoice c = dlg.Choice();
    EXPECT_EQ(c.Options.StitchType, stSphere);
    EXPECT_EQ(c.Options.Columns, 32);
    EXPECT_EQ(c.Options.Rows, 32);
    EXPECT_EQ(c.Options.Method, TBakeMethod::ByUV);
    EXPECT_EQ(c.Options.Scale, 1.0);
    EXPECT_FALSE(c.Merge);
}

TEST(ImportMeshDlg, ByUVIsOfferedOnlyWhenEveryObjectCanBeBakedSo)
{
    const std::vector<TScMeshPart> mixed = BallAndRing(false);
    TImportMeshDlg dlg(mixed, "toys.obj");
    EXPECT_FALSE(dlg.ByUVButton->isEnabled());
    EXPECT_TRUE(dlg.ByProjButton->isChecked());
    // Merged, the ring still has no texture coordinates.
    dlg.MergeButton->click();
    EXPECT_FALSE(dlg.ByUVButton->isEnabled());
    EXPECT_TRUE(dlg.Choice().Merge);
    EXPECT_EQ(dlg.Choice().Options.Method, TBakeMethod::ByProjection);

    // A single object offers neither merging nor baking each object apart.
    const std::vector<TScMeshPart> one = {BallAndRing(true)[0]};
    TImportMeshDlg single(one, "ball.obj");
    EXPECT_TRUE(single.ByUVButton->isEnabled());
    EXPECT_FALSE(single.MergeButton->isEnabled()) << "one mesh is one object";
    EXPECT_FALSE(single.EachButton->isEnabled());
}

TEST(ImportMeshDlg, EveryChangeOfTheOptionsBakesThePreviewAgain)
{
    const std::vector<TScMeshPart> parts = BallAndRing(true);
    TImportMeshDlg dlg(parts, "toys.obj");
    struct TStep {
        const char* Name;
        std::function<void()> Do;
        std::function<void()> Check;
    };
    const TStep steps[] = {
        {"torus", [&] { dlg.StitchList->setCurrentIndex(1); },
            [&] { EXPECT_EQ(dlg.Choice().Options.StitchType, stTorus); }},
        {"by projection", [&] { dlg.ByProjButton->click(); },
            [&] { EXPECT_EQ(dlg.Choice().Options.Method, TBakeMethod::ByProjection); }},
        {"256 across", [&] { Choose(dlg.ColumnsList, "256"); },
            [&] {
                EXPECT_EQ(dlg.Choice().Options.Columns, 256);
                // 256 columns leave 4 rows, since 256 x 4 = 1024 faces.
                EXPECT_EQ(dlg.Choice().Options.Rows, 4) << "at most 1024 faces";
            }},
        {"16 down", [&] { Choose(dlg.RowsList, "16"); },
            [&] {
                // Choosing 16 rows shrinks the columns to 64 under the same limit: 64 x 16 = 1024.
                EXPECT_EQ(dlg.Choice().Options.Columns, 64);
                EXPECT_EQ(dlg.Choice().Options.Rows, 16);
            }},
        {"merged", [&] { dlg.MergeButton->click(); },
            [&] {
                EXPECT_TRUE(dlg.Choice().Merge);
                // The merged status gives the bounds of both parts: 10.5 m across x runs from the
                // ball's -4 to the ring's 6.5, centred at 1.25.
                EXPECT_NE(dlg.StatusLabel->text().indexOf(
                              "toys: 10.500 x 5.500 x 2.500 m at (1.250, 1.750, 0.750)"),
                    -1)
                    << dlg.StatusLabel->text().toStdString();
            }},
        {"plane", [&] { dlg.StitchList->setCurrentIndex(2); },
            [&] { EXPECT_EQ(dlg.Choice().Options.StitchType, stPlane); }},
    };
    for (const TStep& s : steps) {
        SCOPED_TRACE(s.Name);
        const QImage before = dlg.PreviewImage();
        s.Do();
        s.Check();
        EXPECT_NE(dlg.PreviewImage(), before);
        // Both sides are converted to one format, so the label is checked to show the same pixels
        // as the baked preview.
        EXPECT_EQ(dlg.PreviewLabel->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
            dlg.PreviewImage().convertToFormat(QImage::Format_ARGB32));
    }
    // The scale moves the place and size the status names, not the shape.
    const QImage shape = dlg.PreviewImage();
    // Halving the scale halves each size and the centre, 10.500 to 5.250 and 1.250 to 0.625, while
    // the preview stays the same.
    dlg.ScaleEdit->setValue(0.5);
    EXPECT_EQ(dlg.Choice().Options.Scale, 0.5);
    EXPECT_NE(
        dlg.StatusLabel->text().indexOf("toys: 5.250 x 2.750 x 1.250 m at (0.625, 0.875, 0.375)"),
        -1)
        << dlg.StatusLabel->text().toStdString();
    EXPECT_EQ(dlg.PreviewImage(), shape);
}

TEST(ImportMeshDlg, AMeshThatCannotBeBakedLeavesOkDisabled)
{
    TScMeshPart flat;
    flat.Name = "Line";
    flat.Positions = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    // Three collinear points make a triangle of no area, so there is nothing to bake.
    flat.Triangles = {{0, 1, 2}};
    const std::vector<TScMeshPart> parts = {flat};
    TImportMeshDlg dlg(parts, "line.obj");
    EXPECT_FALSE(dlg.OkButton->isEnabled());
    EXPECT_NE(dlg.StatusLabel->text().indexOf("Cannot bake: the mesh has no surface"), -1)
        << dlg.StatusLabel->text().toStdString();
    EXPECT_TRUE(dlg.PreviewImage().isNull());
}

TEST(ImportMeshDlg, OkReturnsTheChoiceAndCancelNothing)
{
    const std::vector<TScMeshPart> parts = BallAndRing(true);
    TImportMeshDlg dlg(parts, "toys.obj");
    WhenOpen([&] {
        // Index 3 of the stitch list is the cylinder checked below.
        dlg.StitchList->setCurrentIndex(3);
        Choose(dlg.ColumnsList, "16");
        dlg.ScaleEdit->setValue(2.0);
        dlg.OkButton->click();
    });
    const std::optional<TImportMeshChoice> choice = ExecuteImportMeshDlg(dlg);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->Options.StitchType, stCylinder);
    EXPECT_EQ(choice->Options.Columns, 16);
    // Rows stay 32, since 16 x 32 is within the face limit.
    EXPECT_EQ(choice->Options.Rows, 32);
    EXPECT_EQ(choice->Options.Scale, 2.0);
    EXPECT_EQ(choice->Options.Method, TBakeMethod::ByUV);

    WhenOpen([&] { dlg.CancelButton->click(); });
    // The same dialog runs again, and Cancel gives an empty result.
    EXPECT_FALSE(ExecuteImportMeshDlg(dlg).has_value());
}

// The preview's right half is the sculpt map, one square per point, row 0 at the
// bottom; its left half the grid's lines on white.
TEST(ImportMeshDlg, ThePreviewShowsTheGridAndItsMap)
{
    TScBakeOptions o;
    o.Columns = 8;
    o.Rows = 8;
    o.Method = TBakeMethod::ByProjection;
    const TScBakeResult baked = BakeMeshPart(Cube(2.0, {0, 0, 0}, false), o);
    // 8 x 8 cells have 9 points a side, so 90 pixels give each point a 10-pixel square.
    const int h = 90; // ten pixels a point
    const QImage image = DrawBakePreview(baked, h);
    ASSERT_EQ(image.height(), h);
    // The map fills the right-most h pixels; everything left of it is the grid drawing.
    const int left = image.width() - h;
    for (const auto& [r, c] : {std::pair{0, 0}, {4, 2}, {8, 8}, {3, 7}}) {
        const TDbl3D& p = baked.Grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        // Samples the middle of each point's square; y is flipped because row 0 is at the bottom.
        const QRgb pixel = image.pixel(left + c * 10 + 5, h - 1 - (r * 10 + 5));
        // Only the colour channels are compared, so alpha does not count.
        EXPECT_EQ(pixel & 0xFFFFFF,
            qRgb(CoordToByte(p[0]), CoordToByte(p[1]), CoordToByte(p[2])) & 0xFFFFFF)
            << r << " " << c;
    }
    // Counts non-white pixels in the left square, which holds the grid's lines.
    int drawn = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < h; ++x)
            drawn += image.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
    EXPECT_GT(drawn, 200);
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255)) << "the margin stays white";
}

} // namespace
