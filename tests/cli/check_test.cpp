// oriven-cli check on maps the test makes: a clean map from the tool itself and
// copies of it with one fault each, and pictures of other tools' kinds.
#include "CliTestUtil.h"

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

std::uint32_t Crc32(const QByteArray& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char ch : bytes) {
        crc ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray BigEndian(std::uint32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>(v >> (24 - 8 * i));
    return b;
}

// The PNG with a gAMA chunk (gamma 1/2.2) right after its IHDR chunk.
QByteArray WithGamma(const QByteArray& png)
{
    const QByteArray body = QByteArray("gAMA") + BigEndian(45455);
    const QByteArray chunk = BigEndian(4) + body + BigEndian(Crc32(body));
    return png.left(33) + chunk + png.mid(33);
}

class CheckTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        Ok({"primitive", "32x32", "sphere", "clean.png"});
    }

    QImage Clean() const { return QImage(Path("clean.png")).convertToFormat(QImage::Format_RGB32); }

    // The parsed entries of check --json, with the exit status.
    QJsonArray CheckJson(const QStringList& files, int& code) const
    {
        const TRun r = Run(QStringList{"check", "--json"} + files);
        EXPECT_FALSE(r.Crashed);
        code = r.Code;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.Out), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << r.Out;
        return doc.array();
    }
};

std::set<std::string> Codes(const QJsonObject& entry)
{
    std::set<std::string> codes;
    for (const QJsonValue& p : entry["problems"].toArray()) {
        codes.insert(p["code"].toString().toStdString());
        EXPECT_FALSE(p["message"].toString().isEmpty());
    }
    return codes;
}

TEST_F(CheckTest, EachFaultIsNamedAndChangesTheExitStatus)
{
    struct TCase {
        const char* Name;
        std::function<void()> Make;
        int Code;
        std::set<std::string> Codes;
        const char* Blocks;
        bool Exact = true; // JPEG artefacts may add faults of their own
    };
    const std::vector<TCase> cases = {
        {"clean.png", [] {}, 0, {}, "ok"},
        {"gamma.png", [this] { WriteFile("gamma.png", WithGamma(ReadFile("clean.png"))); }, 3,
            {"colour-chunk"}, "ok"},
        {"pole.png",
            [this] {
                // One vertex of the bottom pole row (pixels 9 and 10) moves a little.
                QImage image = Clean();
                for (int x : {9, 10})
                    image.setPixel(x, 63, image.pixel(x, 63) + 4);
                ASSERT_TRUE(image.save(Path("pole.png")));
            },
            3, {"pole-rows"}, "ok"},
        {"off.png",
            [this] {
                // Pixel (10, 10 from the bottom) is sampled at Lowest and no longer
                // matches the rest of its vertex's block.
                QImage image = Clean();
                image.setPixel(10, 53, qRgb(1, 2, 3));
                ASSERT_TRUE(image.save(Path("off.png")));
            },
            3, {"off-vertex"}, "off"},
        {"picture.png",
            [this] {
                QImage image(100, 100, QImage::Format_RGB32);
                for (int y = 0; y < 100; ++y)
                    for (int x = 0; x < 100; ++x)
                        image.setPixel(x, y, qRgb(x * 2, y * 2, 127));
                ASSERT_TRUE(image.save(Path("picture.png")));
            },
            3, {"not-power-of-two"}, "none"},
        {"lossy.jpg", [this] { ASSERT_TRUE(Clean().save(Path("lossy.jpg"), "JPG", 100)); }, 3,
            {"lossy"}, nullptr, false},
    };
    for (const TCase& tc : cases) {
        SCOPED_TRACE(tc.Name);
        tc.Make();
        int code = -1;
        const QJsonArray entries = CheckJson({tc.Name}, code);
        EXPECT_EQ(code, tc.Code);
        ASSERT_EQ(entries.size(), 1);
        const QJsonObject e = entries[0].toObject();
        EXPECT_EQ(e["file"].toString(), tc.Name);
        const std::set<std::string> codes = Codes(e);
        if (tc.Exact)
            EXPECT_EQ(codes, tc.Codes);
        else
            EXPECT_TRUE(
                std::includes(codes.begin(), codes.end(), tc.Codes.begin(), tc.Codes.end()));
        if (tc.Blocks) {
            EXPECT_EQ(e["vertex_blocks"].toString(), tc.Blocks);
        }
        if (tc.Code == 0) {
            EXPECT_NE(Run({"check", tc.Name}).Out.find("  no problems\n"), std::string::npos);
        }
        for (const std::string& c : tc.Codes)
            EXPECT_NE(Run({"check", tc.Name}).Out.find("  problem " + c + ": "), std::string::npos);
    }
}

TEST_F(CheckTest, JsonGivesSizeStitchingAndTheLevelsLowestFirst)
{
    int code = -1;
    const QJsonArray entries = CheckJson({"clean.png"}, code);
    ASSERT_EQ(entries.size(), 1);
    const QJsonObject e = entries[0].toObject();
    EXPECT_EQ(e["width"].toInt(), 64);
    EXPECT_EQ(e["height"].toInt(), 64);
    EXPECT_EQ(e["stitching"].toString(), "SPHERE");
    const QJsonArray levels = e["levels"].toArray();
    ASSERT_EQ(levels.size(), 4);
    const int sides[] = {6, 8, 16, 32};
    const int points[] = {7, 9, 17, 33};
    double previous = 1e9;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject l = levels[i].toObject();
        EXPECT_EQ(l["sides"].toInt(), sides[i]);
        EXPECT_EQ(l["rows"].toInt(), points[i]);
        EXPECT_EQ(l["columns"].toInt(), points[i]);
        EXPECT_EQ(l["x"].toArray().size(), points[i]);
        EXPECT_EQ(l["y"].toArray(), l["x"].toArray());
        // A sphere loses shape as the level drops, and High is the reference.
        const double distance = l["largest_distance"].toDouble();
        EXPECT_LT(distance, previous);
        previous = distance;
    }
    EXPECT_EQ(previous, 0.0);
    EXPECT_EQ(levels[0].toObject()["x"].toArray(), (QJsonArray{0, 10, 21, 32, 42, 53, 64}));
}

TEST_F(CheckTest, StitchingFromTheSeamsOrTheOption)
{
    Ok({"primitive", "32x32", "torus", "torus.png"});
    Ok({"primitive", "32x32", "plane", "plane.png"});
    Ok({"primitive", "32x32", "cylinder", "cylinder.png"});
    struct TCase {
        QStringList Args;
        const char* Stitching;
        bool Detected;
    };
    const std::vector<TCase> cases = {
        {{"torus.png"}, "TORUS", true},
        {{"plane.png"}, "PLANE", true},
        {{"cylinder.png"}, "CYLINDER", true},
        {{"--stitch", "Torus", "clean.png"}, "TORUS", false},
    };
    for (const TCase& tc : cases) {
        SCOPED_TRACE(tc.Args.join(' ').toStdString());
        int code = -1;
        const QJsonArray entries = CheckJson(tc.Args, code);
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0]["stitching"].toString(), tc.Stitching);
        EXPECT_EQ(entries[0]["stitching_detected"].toBool(), tc.Detected);
    }
    EXPECT_EQ(Run({"check", "--stitch", "cone", "clean.png"}).Code, 2);
}

TEST_F(CheckTest, HelpDescribesTheCommandAndItsExitStatus)
{
    EXPECT_NE(Cli(Dir, {"--help"}, true).Out.find("\n  check "), std::string::npos);
    const TRun help = Cli(Dir, {"check", "--help"}, true);
    EXPECT_EQ(help.Code, 0);
    EXPECT_EQ(help.Out.rfind("Usage: oriven-cli check ", 0), 0u);
    for (const char* code :
        {"off-vertex", "pole-rows", "colour-chunk", "not-power-of-two", "lossy"})
        EXPECT_NE(help.Out.find(code), std::string::npos) << code;
    EXPECT_EQ(Run({"check"}).Code, 2);
}

TEST_F(CheckTest, AFileThatCannotBeReadExitsWithOneAndTheOthersAreStillChecked)
{
    WriteFile("broken.png", "not a picture");
    WriteFile("notes.txt", "hello");
    int code = -1;
    const QJsonArray entries =
        CheckJson({"clean.png", "missing.png", "broken.png", "notes.txt"}, code);
    EXPECT_EQ(code, 1);
    ASSERT_EQ(entries.size(), 4);
    EXPECT_TRUE(entries[0].toObject().contains("levels"));
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(entries[i]["error"].toString().isEmpty());
    }
}

} // namespace
