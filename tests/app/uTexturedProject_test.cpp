// A project whose objects have textures, opened in the window: every object shows
// its texture, and undoing "Clear Project" brings the textures back without a
// texture file to render them from.
#include "tests/app/uMainFrmFixture.h"

#include "preview/uPreviewScene.h"
#include "preview/uPreviewWidget.h"
#include "project/uScProjectXml.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cstdlib>

namespace {

constexpr QRgb kColours[] = {0xFFFF0000, 0xFF00C000, 0xFF0000FF};

// Resampling a plain picture may move a channel by a step of rounding.
bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 &&
        std::abs(qBlue(a) - qBlue(b)) <= 1 && qAlpha(a) == qAlpha(b);
}

class TexturedProjectTest : public MainFrmTest {
protected:
    // A project XML of one object per colour, each with a plain texture of it.
    QString WriteTexturedProject()
    {
        TScPrims prims;
        TScObjects project(prims, false);
        int i = 0;
        for (QRgb colour : kColours) {
            const QString map = WriteSculptMap(QStringLiteral("map%1.tga").arg(i));
            TStitchType type = stSphere;
            TADbl3D grid;
            MakePrimitive("8x8", type, grid);
            prims.AddLoaded(map.toStdString(), type, grid);
            TScObject* obj =
                project.AddObject("", map.toStdString(), prims.FindByName(map.toStdString()), type);
            QImage texture(16, 16, QImage::Format_RGB32);
            texture.fill(colour);
            Textures << Path(QStringLiteral("texture%1.png").arg(i));
            EXPECT_TRUE(texture.save(Textures.back()));
            obj->Texture.TextureFile = Textures.back().toStdString();
            ++i;
        }
        const QString file = Path(QStringLiteral("textured.xml"));
        EXPECT_TRUE(SaveXmlProject(project, file.toStdString()).Error.empty());
        return file;
    }

    void ExpectTexturesShown()
    {
        ASSERT_EQ(Project().Count(), static_cast<int>(std::size(kColours)));
        for (int i = 0; i < Project().Count(); ++i) {
            SCOPED_TRACE(i);
            const TScObject& obj = Project()[i];
            ASSERT_TRUE(obj.Texture.Image.has_value());
            for (const QPoint p : {QPoint(40, 40), QPoint(200, 150)})
                EXPECT_TRUE(Near(obj.Texture.Image->pixel(p), kColours[i]))
                    << std::hex << obj.Texture.Image->pixel(p);
            // The picture is kept in memory; opening wrote no cache file.
            EXPECT_EQ(QFileInfo(QString::fromStdString(obj.Texture.CacheFile)).size(), 0);
        }
        EXPECT_EQ(Frm->Preview()->Scene().FormCount(), Project().Count());
    }

    QStringList Textures;
};

TEST_F(TexturedProjectTest, UndoOfClearProjectShowsTheTexturesAgain)
{
    const QString file = WriteTexturedProject();
    Start({file});
    ExpectTexturesShown();

    Act("FileClearProject")->trigger();
    WaitIdle();
    ASSERT_EQ(Project().Count(), 0);
    // Nothing could render the textures again now.
    for (const QString& texture : Textures)
        ASSERT_TRUE(QFile::remove(texture));

    QTest::keyClick(Frm.get(), Qt::Key_Z, Qt::ControlModifier);
    WaitIdle();
    ExpectTexturesShown();
    EXPECT_TRUE(Report.Messages.empty());
}

} // namespace
