/*
 * Tests the texture cache's keep, read, flush and forget calls, plus the project undo that relies
 * on them. The fixture makes a temporary folder holding a small texture file and forgets every
 * cached picture on teardown, so no test sees another's pictures or budget. The tests cover reads
 * from memory and from file, which spare pictures are dropped or written once the spare budget is
 * exceeded, that a shown picture survives many spares, and that undo restores rendered textures
 * that were never written.
 */
#include "ProjectTestUtil.h"

#include "project/uTextureCache.h"
#include "sculptfiles/uScFileName.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

// Each ARGB32 picture of this side takes 1024 * 1024 * 4 bytes, so kSpareFit counts whole pictures
// of that size within kTextureCacheSpareBytes.
constexpr int kSide = 1024;
// Pictures of kSide x kSide that fit into the spare budget.
constexpr int kSpareFit = static_cast<int>(kTextureCacheSpareBytes / (kSide * kSide * 4));

QImage Filled(QRgb colour, int side = kSide)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QRgb Colour(int i)
{
    // Opaque and distinct for small i: i = 0 gives 0xFF102030 and i = 1 gives 0xFF112233, so
    // pixel() checks can tell which picture was read.
    return 0xFF000000u | static_cast<QRgb>(i * 0x010203 + 0x102030);
}

qint64 FileSize(const std::string& file)
{
    // QFileInfo reports 0 for an empty or absent file, so 0 here means the picture was never
    // written out.
    return QFileInfo(QString::fromStdString(file)).size();
}

class TextureCache : public TProjectTest {
protected:
    void SetUp() override
    {
        TProjectTest::SetUp();
        ASSERT_TRUE(FDir.isValid());
        CreateTempFolder();
        FTexture = FDir.filePath("texture.png").toStdString();
        // A real texture file lets the cache treat kept pictures as ones that can be rendered
        // again.
        ASSERT_TRUE(Filled(0xFF00FF00, 8).save(QString::fromStdString(FTexture)));
    }
    void TearDown() override
    {
        // Forgetting first empties the cache while the temporary files still exist.
        ForgetTextureCaches();
        RemoveTempFolder();
        TProjectTest::TearDown();
    }

    // Keeps one picture per colour under new cache files, in that order, holding
    // none of them afterwards; their cache file names.
    std::vector<std::string> KeepSpares(int count, const std::string& textureFile, int first = 0)
    {
        std::vector<std::string> files;
        for (int i = first; i < first + count; ++i) {
            files.push_back(TempFileName());
            // Every picture is full size, so each one uses a full picture's share of the spare
            // budget.
            KeepTextureCache(files.back(), Filled(Colour(i)), textureFile);
        }
        return files;
    }

    QTemporaryDir FDir;
    std::string FTexture;
};

TEST_F(TextureCache, ReadsFromMemoryOrFile)
{
    struct TCase {
        const char* Name;
        bool Flush; // written out and dropped from memory
        bool RemoveFile;
        int Side; // the size asked for
        TTextureCacheRead Expected;
    };
    // A size other than the kept one reads as Invalid. Removing the cache file reads as Missing
    // even while the picture is still in memory.
    const TCase cases[] = {
        {"in memory", false, false, 64, TTextureCacheRead::Loaded},
        {"in memory, other size", false, false, 32, TTextureCacheRead::Invalid},
        {"file removed", false, true, 64, TTextureCacheRead::Missing},
        {"written", true, false, 64, TTextureCacheRead::Loaded},
        {"written, other size", true, false, 32, TTextureCacheRead::Invalid},
        {"written, then removed", true, true, 64, TTextureCacheRead::Missing},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = TempFileName();
        KeepTextureCache(file, Filled(0xFF123456, 64), FTexture);
        // Keeping names the picture; it does not write it.
        EXPECT_EQ(FileSize(file), 0);
        if (c.Flush) {
            FlushTextureCaches();
            // After flushing, the file must be larger than the 64 * 64 * 4 = 16384 bytes of raw
            // pixels.
            EXPECT_GT(FileSize(file), 64 * 64 * 4);
        }
        if (c.RemoveFile) {
            ASSERT_TRUE(QFile::remove(QString::fromStdString(file)));
        }
        // A 4x4 white picture marks whether a failed read changed the output image.
        QImage image = Filled(0xFFFFFFFF, 4);
        EXPECT_EQ(ReadTextureCache(file, c.Side, c.Side, image), c.Expected);
        const QImage expected = c.Expected == TTextureCacheRead::Loaded ? Filled(0xFF123456, 64)
                                                                        : Filled(0xFFFFFFFF, 4);
        EXPECT_EQ(image, expected); // a failed read leaves image alone
    }
}

TEST_F(TextureCache, OldestSparePicturesGoBeyondTheBudget)
{
    struct TCase {
        const char* Name;
        bool TextureGone;
    };
    // A picture that can be rendered again is dropped; one whose texture is gone
    // is written to its file first.
    const TCase cases[] = {{"texture exists", false}, {"texture gone", true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string texture =
            c.TextureGone ? FDir.filePath("gone.png").toStdString() : FTexture;
        // One picture more than the budget holds beside the one being kept.
        const std::vector<std::string> files = KeepSpares(kSpareFit + 2, texture);
        QImage image;
        const TTextureCacheRead oldest = ReadTextureCache(files[0], kSide, kSide, image);
        if (c.TextureGone) {
            EXPECT_EQ(oldest, TTextureCacheRead::Loaded);
            // The oldest picture was written before being dropped, so it reads back from its file
            // with colour 0.
            EXPECT_EQ(image.pixel(5, 5), Colour(0));
        } else {
            EXPECT_EQ(oldest, TTextureCacheRead::Invalid);
            // A picture that can be rendered again is dropped without being written, so its file
            // stays empty.
            EXPECT_EQ(FileSize(files[0]), 0);
        }
        for (std::size_t i = 1; i < files.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(ReadTextureCache(files[i], kSide, kSide, image), TTextureCacheRead::Loaded);
            EXPECT_EQ(image.pixel(5, 5), Colour(static_cast<int>(i)));
            // The newer pictures stay in memory and none of them is written.
            EXPECT_EQ(FileSize(files[i]), 0);
        }
        // Each case starts with an empty cache and budget.
        ForgetTextureCaches();
    }
}

TEST_F(TextureCache, PicturesShownStayWhateverTheSpares)
{
    const std::string shownFile = TempFileName();
    const QImage shown = Filled(0xFFABCDEF);
    KeepTextureCache(shownFile, shown, FTexture);
    // The spares add up to twice the budget and are all newer than the shown picture, yet it must
    // still read as Loaded.
    KeepSpares(2 * kSpareFit, FTexture, 1);
    QImage image;
    ASSERT_EQ(ReadTextureCache(shownFile, kSide, kSide, image), TTextureCacheRead::Loaded);
    EXPECT_EQ(image, shown);
}

TEST_F(TextureCache, ForgottenPicturesAreRenderedAgain)
{
    const std::string file = TempFileName();
    KeepTextureCache(file, Filled(0xFF123456, 64), FTexture);
    ForgetTextureCaches();
    QImage image;
    // Its file was never written, so once memory is cleared there is nothing valid to read.
    EXPECT_EQ(ReadTextureCache(file, 64, 64, image), TTextureCacheRead::Invalid);
}

// An undo restore after opening shows the rendered texture although nothing was
// written and the texture file itself is gone by then.
TEST_F(TextureCache, UndoRestoresTexturesFromMemory)
{
    TScPrims prims;
    TScObjects project(prims, true);
    TScUndo undo(project);
    TScPrim& prim = LoadedPrim(prims, "p.tga", stPlane, TestGrid(9, 9));
    const std::string texture = FDir.filePath("red.png").toStdString();
    ASSERT_TRUE(Filled(0xFFFF0000, 16).save(QString::fromStdString(texture)));
    for (int i = 0; i < 2; ++i) {
        TScObject* obj = project.AddObject("", "", &prim, stPlane);
        ASSERT_NE(obj, nullptr);
        obj->Texture.TextureFile = texture;
    }
    // Both objects share the texture, so the first object's image serves as the expected result
    // for both.
    project.UpdateTextures();
    const QImage rendered = *project[0].Texture.Image;
    ASSERT_EQ(rendered.pixel(100, 100), 0xFFFF0000u);
    undo.RecordUndo();
    // The texture file is removed between the two records, so undo cannot render the picture again
    // from it.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(texture)));
    project[1].Position = {0.5, 0.0, 0.0};
    undo.RecordUndo();

    undo.Undo();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(project[i].Texture.Image.has_value());
        EXPECT_EQ(*project[i].Texture.Image, rendered);
        // The restored images come from memory; the cache files stay empty.
        EXPECT_EQ(FileSize(project[i].Texture.CacheFile), 0);
    }
    // Redo must bring back the moved position and keep the same image.
    undo.Redo();
    EXPECT_EQ(project[1].Position[0], 0.5);
    EXPECT_EQ(*project[1].Texture.Image, rendered);
}

} // namespace
