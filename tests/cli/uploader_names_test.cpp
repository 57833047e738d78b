// oriven-cli export with the file names of the world's mesh uploader.
#include "CliTestUtil.h"

#include <string>
#include <vector>

namespace {

TEST_F(CliTest, UploaderNamesFromTheOptionOrTheSetting)
{
    // Runs the primitive command so that ball.tga exists before every export case below reads it
    // as input.
    Ok({"primitive", "32x32", "sphere", "ball.tga"});
    struct TCase {
        QByteArray Settings;
        QStringList Args;
        std::string Out;
    };
    // Each case writes its settings text, then runs export with its flags. In case d the flags
    // override the settings: the settings turn uploader names on, but --no-uploader-names gives
    // d.dae and d-phisics.dae.
    const std::vector<TCase> cases = {
        {"", {"--lod", "--physics", "--uploader-names"},
            "a_LOD0.dae\na_LOD1.dae\na_LOD2.dae\na.dae\na_PHYS.dae\n"},
        {"", {"--no-lod", "--physics", "--uploader-names"}, "b.dae\nb_PHYS.dae\n"},
        {"[Collada]\nUploader%20Names=true\nSave%20LOD=true\nSave%20Cube%20Phisics=false\n", {},
            "c_LOD0.dae\nc_LOD1.dae\nc_LOD2.dae\nc.dae\n"},
        {"[Collada]\nUploader%20Names=true\n", {"--no-uploader-names", "--no-lod", "--physics"},
            "d.dae\nd-phisics.dae\n"},
        // A taken member moves the whole set to the next base.
        {"", {"--lod", "--no-physics", "--uploader-names"},
            "a_001_LOD0.dae\na_001_LOD1.dae\na_001_LOD2.dae\na_001.dae\n"},
    };
    for (const TCase& tc : cases) {
        SCOPED_TRACE(tc.Out);
        WriteSettings(tc.Settings);
        // The output name is the expected text up to its first '_', '.' or '-', plus ".dae". For
        // "a_001_LOD0.dae..." that gives "a.dae". The first case has already taken that name, so
        // the whole set moves to a_001.
        const QString out =
            QString::fromStdString(tc.Out.substr(0, tc.Out.find_first_of("_.-"))) + ".dae";
        EXPECT_EQ(Ok(QStringList{"export"} + tc.Args + QStringList{"ball.tga", out}), tc.Out);
        // Every name the command prints must also exist as a file.
        for (const QString& f : QString::fromStdString(tc.Out).split('\n', Qt::SkipEmptyParts))
            EXPECT_TRUE(Exists(f)) << f.toStdString();
    }
    // The export help text has to list the option.
    EXPECT_NE(Cli(Dir, {"export", "--help"}, true).Out.find("--uploader-names"), std::string::npos);
}

} // namespace
