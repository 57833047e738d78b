/*
 * Tests the COLLADA export, from the naming and grouping helpers down to the written files.
 * ColladaGroups puts archived objects into groups of at most eight and gives each other object a
 * group of its own. ColladaTextureName and the id functions derive names, and MakeColladaPlan
 * combines them into a sorted texture list, image ids and per-object material numbers. The
 * ScExport fixture builds projects from primitive shapes and runs ExportCollada into a temporary
 * folder with pinned Settings. It then parses the XML it wrote and checks ids, level-of-detail and
 * physics files, renaming, failures and prim purging.
 */
#include "export/uScCollada.h"

#include "ExportTestTools.h"
#include "core/uFileUtil.h"
#include "core/uScError.h"
#include "core/uSettings.h"
#include "project/uScObjects.h"
#include "sculptfiles/uScFileName.h"
#include "sculptfiles/uScPrimitives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace exporttest;

namespace {

// ---------------------------------------------------------------------------
// Helpers without a project

TEST(ExportGroups, ArchivedInEightsThenOnePerOtherObject)
{
    // Groups hold object indices. Archived objects fill groups of eight in index order, then each
    // other object follows alone, also in index order. For "oaoa" that gives {1, 3}, then {0},
    // then {2}. An empty project gives no groups.
    struct Case {
        const char* Flags; // 'a' archived, 'o' other, in project order
        std::vector<std::vector<int>> Groups;
    } cases[] = {
        {"o", {{0}}},
        {"ooo", {{0}, {1}, {2}}},
        {"aaa", {{0, 1, 2}}},
        {"aaaaaaaa", {{0, 1, 2, 3, 4, 5, 6, 7}}},
        {"oaoa", {{1, 3}, {0}, {2}}},
        // Ten archived and two others: 8 + 2 archived, then one group each.
        {"aaaoaaaoaaaa", {{0, 1, 2, 4, 5, 6, 8, 9}, {10, 11}, {3}, {7}}},
        {"aaaaaaaaaaaaaaaaa", {{0, 1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11, 12, 13, 14, 15}, {16}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Flags);
        std::vector<bool> archived;
        // Each flag becomes one archived entry: 'a' gives true and any other character gives
        // false.
        for (const char* f = c.Flags; *f; ++f)
            archived.push_back(*f == 'a');
        EXPECT_EQ(c.Groups, ColladaGroups(archived));
    }
}

TEST(ExportGroups, CountFollowsTheArchivedCount)
{
    // N when nothing is archived, else A div 8 + (N - A) + (A mod 8 != 0).
    for (int n = 1; n <= 40; n += 3)
        for (int a = 0; a <= n; ++a) {
            std::vector<bool> archived(static_cast<std::size_t>(n), false);
            // Spread the archived objects over the project.
            for (int k = 0; k < a; ++k)
                archived[static_cast<std::size_t>((k * 7) % n)] = true;
            // The marking k * 7 mod n collides whenever 7 divides n; for n = 7 every k lands on
            // index 0. The number actually set is therefore recounted instead of being taken as a.
            const int set = static_cast<int>(std::count(archived.begin(), archived.end(), true));
            // Worked example: n = 12 with set = 10 gives 10 / 8 = 1, plus 12 - 10 = 2, plus 1 for
            // the remainder 2, which is 4 groups, as in the ten-archived case above.
            const int expected = set == 0 ? n : set / 8 + (n - set) + (set % 8 != 0 ? 1 : 0);
            const auto groups = ColladaGroups(archived);
            ASSERT_EQ(static_cast<std::size_t>(expected), groups.size()) << n << " " << set;
            std::vector<int> all;
            for (const auto& g : groups) {
                EXPECT_LE(g.size(), 8u);
                all.insert(all.end(), g.begin(), g.end());
            }
            // After sorting, index i must hold i for every i below n, so a missing or repeated
            // object shifts the values and fails the check.
            std::sort(all.begin(), all.end());
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(i, all[static_cast<std::size_t>(i)]) << "every object exactly once";
        }
}

TEST(ExportTextures, NamesRelativeToTheDocumentFolder)
{
    // Names are relative to the document's folder and use '/'. The '.' and '..' parts of the
    // texture path are resolved first. Folder comparison is case sensitive, a relative texture
    // path comes back unchanged, and an empty path stays empty.
    struct Case {
        const char* Texture;
        const char* Document;
        const char* Name;
    } cases[] = {
        {"/home/u/work/wood.png", "/home/u/work/model.dae", "wood.png"},
        {"/home/u/work/tex/wood.png", "/home/u/work/model.dae", "tex/wood.png"},
        {"/home/u/tex/wood.png", "/home/u/work/model.dae", "../tex/wood.png"},
        {"/usr/share/tex/wood.png", "/home/u/work/model.dae", "../../../usr/share/tex/wood.png"},
        {"/home/u/work/../tex/./wood.png", "/home/u/work/model.dae", "../tex/wood.png"},
        // Folders differing in case are different folders on this platform.
        {"/home/u/Work/wood.png", "/home/u/work/model.dae", "../Work/wood.png"},
        // A name that really holds a backslash keeps it.
        {"/home/u/work/odd\\name.png", "/home/u/work/model.dae", "odd\\name.png"},
        {"tex/wood.png", "/home/u/work/model.dae", "tex/wood.png"},
        {"", "/home/u/work/model.dae", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Texture);
        EXPECT_EQ(c.Name, ColladaTextureName(c.Texture, c.Document));
    }
}

TEST(ExportIds, XmlNamesAndDocumentIds)
{
    // Characters that are not allowed in an XML name become '_'. A leading digit or '-' gets '_'
    // put in front of it, and an empty name becomes "_". Multi-byte letters pass through, while
    // the wide space and wide brackets noted in the cases each become a single '_'.
    struct Case {
        const char* In;
        const char* Id;
    } ids[] = {
        {"model", "model"},
        {"my_model", "my_model"},
        {"___tex_wood", "___tex_wood"},
        {"a-b.c", "a-b.c"},
        {"2012_house", "_2012_house"},
        {"-x", "_-x"},
        {"house_(1)", "house__1_"},
        {"a&b_<c>", "a_b__c_"},
        {"", "_"},
        {"\xE3\x83\xA2\xE3\x83\x87\xE3\x83\xAB",
            "\xE3\x83\xA2\xE3\x83\x87\xE3\x83\xAB"}, // katakana
        {"a\xE3\x80\x80"
         "b",
            "a_b"},                           // ideographic space
        {"\xEF\xBC\x88x\xEF\xBC\x89", "_x_"}, // full-width brackets
        {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const Case& c : ids) {
        SCOPED_TRACE(c.In);
        EXPECT_EQ(c.Id, ColladaXmlId(c.In));
    }
    // ExportDocId's results match dropping the folder and the extension and then applying the
    // XML-name rule, so "/home/u/2012 house (1)" ends up as "_2012_house__1_".
    const Case docs[] = {
        {"/home/u/work/model", "model"},
        {"/home/u/work/my model.final", "my_model"},
        {"/home/u/2012 house (1)", "_2012_house__1_"},
        {"model", "model"},
    };
    for (const Case& c : docs) {
        SCOPED_TRACE(c.In);
        EXPECT_EQ(c.Id, ExportDocId(c.In));
    }
}

TEST(ExportPlan, MaterialsFollowTheSortedTextureList)
{
    const std::string doc = "/p/model.dae";
    // The textures become document-relative names sorted without regard to case, with the
    // upper-case name first when two names differ only in case ("B.png" before "b.png"). A
    // textured object's material is its texture's index in that list. Each untextured object then
    // gets its own number, counted on in group order. In "group order" the archived group {1, 2}
    // takes 1 and 2, and object 0's own group takes 3.
    struct Case {
        const char* Name;
        std::vector<std::string> Textures; // per object, "" without
        std::vector<bool> Archived;
        std::vector<std::string> List;
        std::vector<int> Materials;
    } cases[] = {
        {"B and a, then none", {"/p/B.png", "/p/a.png", ""}, {true, true, true}, {"a.png", "B.png"},
            {1, 0, 2}},
        {"shared texture", {"/p/a.png", "", "/p/a.png", ""}, {true, true, true, true}, {"a.png"},
            {0, 1, 0, 2}},
        // Untextured materials are numbered in group order: the archived group first.
        {"group order", {"", "", "", "/p/t.png"}, {false, true, true, false}, {"t.png"},
            {3, 1, 2, 0}},
        {"case differs", {"/p/b.png", "/p/B.png"}, {true, true}, {"B.png", "b.png"}, {1, 0}},
        {"folders", {"/q/z.png", "/p/y.png", "/p/sub/x.png"}, {true, true, true},
            {"../q/z.png", "sub/x.png", "y.png"}, {0, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TColladaPlan plan = MakeColladaPlan("/p/model", doc, c.Archived, c.Textures);
        EXPECT_EQ("model", plan.DocId);
        EXPECT_EQ(c.List, plan.Textures);
        EXPECT_EQ(c.Materials, plan.Materials);
        const auto untextured = std::count(c.Textures.begin(), c.Textures.end(), "");
        // Objects that share a texture share one material, but each untextured object gets a
        // material of its own, so the count is list size plus untextured objects.
        EXPECT_EQ(static_cast<int>(c.List.size() + untextured), plan.MaterialCount());
        EXPECT_EQ(static_cast<std::size_t>(untextured), plan.Untextured.size());
    }
}

TEST(ExportPlan, ImageIdsAreUniqueAndNamesTheEffectUses)
{
    const TColladaPlan plan = MakeColladaPlan("/p/model", "/p/model.dae", {true, true, true, true},
        {"/p/wood.png", "/p/wood.jpg", "/tex/wood.png", "/p/odd\\wood.tga"});
    EXPECT_EQ(
        (std::vector<std::string>{"../tex/wood.png", "odd\\wood.tga", "wood.jpg", "wood.png"}),
        plan.Textures);
    // The ids equal MakeColladaId of each listed name, made unique with _2, _3 in list order.
    // "odd\\wood.tga" keeps only "wood" after its backslash, so the later "wood.jpg" and
    // "wood.png" become wood_2 and wood_3.
    EXPECT_EQ((std::vector<std::string>{"___tex_wood", "wood", "wood_2", "wood_3"}), plan.ImageIds);
    // ImageIdOf takes an object index. Object 0's "/p/wood.png" is last in the sorted list, so its
    // id is wood_3.
    EXPECT_EQ("wood_3", plan.ImageIdOf(0));
    EXPECT_EQ("___tex_wood", plan.ImageIdOf(2));
}

// ---------------------------------------------------------------------------
// Exports of a project

struct TObjectSpec {
    // Add also names the object's prim after this, with ".tga" appended.
    std::string Name;
    TStitchType Stitch = stSphere;
    std::string Size = "8x8"; // faces, columns first
    // Archived objects share geometries in groups of up to eight; an object that is not archived
    // gets a geometry of its own.
    bool Archived = true;
    TDbl3D Position{0, 0, 0};
    std::string Texture; // file name; resolved by the fixture
};

class ScExport : public ::testing::Test {
protected:
    // Settings is global state that every export reads. SetUp saves it and pins the options these
    // tests depend on, and TearDown puts it back, so one test's changes do not reach the next.
    void SetUp() override
    {
        FSettings = Settings;
        // With overwrite off, exporting to a name that already exists renames the output, which
        // the auto-rename test relies on.
        Settings.FileOverWrite = false;
        Settings.SaveLOD = false;
        Settings.SaveCubePhisics = false;
        Settings.SaveOBJ2 = false;
        Settings.HardAngle = 75.0;
        Settings.OptimizeMesh = 1;
        Settings.Scale = 1.0;
        Settings.MaxObjects = 0;
        // Save warnings build up across exports, so they are cleared both before and after each
        // test.
        ClearSaveWarnings();
        ASSERT_TRUE(FDir.isValid());
    }
    void TearDown() override
    {
        Settings = FSettings;
        ClearSaveWarnings();
    }

    std::string Path(const std::string& name) const
    {
        return QDir(FDir.path()).filePath(QString::fromStdString(name)).toStdString();
    }

    // A primitive shape of the given size as a new prim, placed as specified.
    TScObject& Add(const TObjectSpec& desc)
    {
        // MakePrimitive takes the stitch type by reference and may change it, so the adjusted st,
        // not desc.Stitch, is what goes to the prim and the object.
        TStitchType st = desc.Stitch;
        TADbl3D grid;
        MakePrimitive(desc.Size, st, grid);
        const std::string primName = desc.Name + ".tga";
        FPrims.AddLoaded(primName, st, grid);
        TScObject* obj = FProject.AddObject(desc.Name, primName, FPrims.FindByName(primName), st);
        EXPECT_NE(nullptr, obj);
        obj->Archived = desc.Archived;
        obj->Position = desc.Position;
        // Texture names are made absolute inside the temporary folder; Add does not create the
        // texture files.
        obj->Texture.TextureFile = desc.Texture.empty() ? "" : Path(desc.Texture);
        obj->Recompute();
        return *obj;
    }

    std::vector<std::string> Export(const std::string& name)
    {
        // Options are read from Settings when Export runs, so a test must change Settings before
        // the call.
        TColladaOptions options = ColladaOptionsFrom(Settings);
        options.Author = "tester";
        const TScWriteResult result = ExportCollada(FProject, Path(name), options);
        // A failed result is raised as an error, which the failure test expects as TScError.
        RaiseIfFailed(result);
        return result.Written;
    }

    static TXmlNode Document(const std::string& file)
    {
        TXmlDocument doc = ParseXml(ReadWholeFile(file));
        // A parse error is reported, but the root is still returned so the checks that follow run
        // on whatever was parsed.
        EXPECT_EQ("", doc.Error) << file;
        return std::move(doc.Root);
    }

    TSettings FSettings;
    QTemporaryDir FDir;
    TScPrims FPrims;
    // FProject is built from FPrims, and members are constructed in declaration order, so FPrims
    // has to be declared first.
    TScObjects FProject{FPrims, false};
};

std::vector<std::string> Ids(const std::vector<const TXmlNode*>& nodes, const char* attr = "id")
{
    std::vector<std::string> out;
    // One attribute is collected per node, in the order the nodes are given.
    for (const TXmlNode* n : nodes)
        out.push_back(n->At(attr));
    return out;
}

TEST_F(ScExport, TenArchivedAndTwoOthersGiveFourGeometries)
{
    // Only objects 3 and 7 are not archived. The ten archived objects fill groups of eight and
    // two, and objects 3 and 7 take one geometry each, for four geometries in all.
    for (int i = 0; i < 12; ++i)
        Add({"obj" + std::to_string(i), stSphere, "4x4", i != 3 && i != 7, {0.5 * i, 0, 0}, ""});
    const auto files = Export("model.dae");
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ(Path("model.dae"), files[0]);
    const TXmlNode doc = Document(files[0]);

    const auto geometries = doc.All("geometry");
    EXPECT_EQ(
        (std::vector<std::string>{"model-Mesh-0", "model-Mesh-1", "model-Mesh-2", "model-Mesh-3"}),
        Ids(geometries));
    // Untextured materials count on in group order: the eight archived objects of
    // group 0, the two of group 1, then object 3 and object 7.
    const std::vector<std::vector<std::string>> materials = {
        {"material-0", "material-1", "material-2", "material-3", "material-4", "material-5",
            "material-6", "material-7"},
        {"material-8", "material-9"}, {"material-10"}, {"material-11"}};
    ASSERT_EQ(4u, geometries.size());
    for (std::size_t g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(materials[g], Ids(geometries[g]->All("triangles"), "material"));
    }
    const auto nodes = doc.All("node");
    EXPECT_EQ((std::vector<std::string>{"model-0", "model-1", "model-2", "model-3"}), Ids(nodes));
    ASSERT_EQ(4u, nodes.size());
    for (std::size_t g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(
            "#model-Mesh-" + std::to_string(g), nodes[g]->First("instance_geometry")->At("url"));
        EXPECT_EQ(materials[g], Ids(nodes[g]->All("instance_material"), "symbol"));
        EXPECT_TRUE(nodes[g]->All("bind_vertex_input").empty());
    }
    // Twelve untextured objects give twelve effects and twelve materials; shared geometry does not
    // mean shared materials.
    EXPECT_EQ(12u, doc.All("effect").size());
    EXPECT_EQ(12u, doc.All("material").size());
    EXPECT_EQ(nullptr, doc.First("library_images")) << "no texture, no image library";

    // The positions of a shared geometry are those of its objects one after the other.
    const auto sets = DocumentSets(doc);
    // Every object is the same 4x4 sphere, so each of the twelve triangle sets must report the
    // same position count.
    ASSERT_EQ(12u, sets.size());
    for (const auto& s : sets) {
        EXPECT_TRUE(s.Consistent) << s.Material;
        EXPECT_EQ(sets[0].Counts.Positions, s.Counts.Positions) << s.Material;
    }
}

TEST_F(ScExport, OneGroupGivesOneNodeNamedAfterTheDocument)
{
    struct Case {
        const char* Name;
        std::vector<bool> Archived;
    } cases[] = {{"single other object", {false}}, {"three archived", {true, true, true}},
        {"eight archived", {true, true, true, true, true, true, true, true}}};
    // Every case exports to the same file name, so overwrite must be on for the name to stay
    // unchanged.
    Settings.FileOverWrite = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FProject.ClearObjects();
        for (std::size_t i = 0; i < c.Archived.size(); ++i)
            Add({"o" + std::to_string(i), stTorus, "4x4", c.Archived[i], {0, 0, 0.1 * i}, ""});
        // The id my_model is what remains of the name without ".dae" once ".final" is dropped and
        // the space is replaced.
        const auto files = Export("my model.final.dae");
        ASSERT_EQ(1u, files.size());
        const TXmlNode doc = Document(files[0]);
        EXPECT_EQ((std::vector<std::string>{"my_model-Mesh-0"}), Ids(doc.All("geometry")));
        const auto nodes = doc.All("node");
        ASSERT_EQ(1u, nodes.size());
        // With a single group the node takes the bare document id; with several groups it gets -0,
        // -1 and so on, as in the twelve-object test.
        EXPECT_EQ("my_model", nodes[0]->At("id"));
        EXPECT_EQ("#my_model-Mesh-0", nodes[0]->First("instance_geometry")->At("url"));
        EXPECT_EQ(c.Archived.size(), nodes[0]->All("instance_material").size());
        EXPECT_EQ(c.Archived.size(), doc.All("triangles").size());
        // The scale of 1.0 pinned in SetUp appears with five decimals.
        EXPECT_EQ("1.00000 1.00000 1.00000", nodes[0]->First("scale")->Text);
    }
}

TEST_F(ScExport, MaterialsFollowTheSortedTextureList)
{
    Add({"b", stSphere, "4x4", true, {0, 0, 0}, "B.png"});
    Add({"a", stSphere, "4x4", true, {1, 0, 0}, "a.png"});
    Add({"plain", stSphere, "4x4", true, {2, 0, 0}, ""});
    const auto files = Export("model.dae");
    ASSERT_EQ(1u, files.size());
    const TXmlNode doc = Document(files[0]);

    const auto effects = doc.All("effect");
    EXPECT_EQ((std::vector<std::string>{"material-0-fx", "material-1-fx", "material-2-fx"}),
        Ids(effects));
    ASSERT_EQ(3u, effects.size());
    // Effects are numbered by the sorted texture list, with "a.png" before "B.png", so effect 0
    // samples a-img even though object a was added second.
    EXPECT_EQ("a-img", effects[0]->First("init_from")->Text);
    EXPECT_EQ("B-img", effects[1]->First("init_from")->Text);
    EXPECT_EQ(nullptr, effects[2]->First("newparam")) << "untextured material";
    EXPECT_EQ("a-sampler", effects[0]->First("texture")->At("texture"));

    const auto images = doc.All("image");
    EXPECT_EQ((std::vector<std::string>{"a-img", "B-img"}), Ids(images));
    ASSERT_EQ(2u, images.size());
    EXPECT_EQ("a.png", images[0]->First("init_from")->Text) << "same folder: the bare name";
    EXPECT_EQ("B.png", images[1]->First("init_from")->Text);

    EXPECT_EQ((std::vector<std::string>{"material-0", "material-1", "material-2"}),
        Ids(doc.All("material")));
    // Objects keep their order; each names its texture's material.
    EXPECT_EQ((std::vector<std::string>{"material-1", "material-0", "material-2"}),
        Ids(doc.All("triangles"), "material"));
    EXPECT_EQ((std::vector<std::string>{"material-1", "material-0", "material-2"}),
        Ids(doc.All("instance_material"), "symbol"));
    // Only textured objects bind a vertex input, in object order, each named after its image id
    // with "-ch".
    EXPECT_EQ(
        (std::vector<std::string>{"B-ch", "a-ch"}), Ids(doc.All("bind_vertex_input"), "semantic"));
    EXPECT_EQ("", SaveWarnings());
    ExpectSchemaValid(files[0]);
}

TEST_F(ScExport, TexturesInsideAndOutsideTheDocumentFolder)
{
    ASSERT_TRUE(QDir(FDir.path()).mkpath("work"));
    Add({"in", stSphere, "4x4", true, {0, 0, 0}, "work/a.png"});
    Add({"sub", stSphere, "4x4", true, {1, 0, 0}, "work/skin/b.png"});
    // Object "out" is not archived and so gets its own geometry, but the whole document still has
    // a single image library.
    Add({"out", stSphere, "4x4", false, {2, 0, 0}, "tex/wood.png"});
    const auto files = Export("work/model.dae");
    ASSERT_EQ(1u, files.size());
    const TXmlNode doc = Document(files[0]);
    const auto images = doc.All("image");
    // Images sort by document-relative name, and "../tex/wood.png" comes before "a.png" and
    // "skin/b.png" because '.' sorts before letters.
    EXPECT_EQ((std::vector<std::string>{"___tex_wood-img", "a-img", "skin_b-img"}), Ids(images));
    std::vector<std::string> paths;
    for (const TXmlNode* i : images)
        paths.push_back(i->First("init_from")->Text);
    EXPECT_EQ((std::vector<std::string>{"../tex/wood.png", "a.png", "skin/b.png"}), paths);
    // Every effect names an image that exists.
    std::vector<std::string> surfaces;
    for (const TXmlNode* e : doc.All("effect"))
        if (const TXmlNode* s = e->First("surface"))
            surfaces.push_back(s->First("init_from")->Text);
    // Surfaces must name the image ids in the same order as the images, so every effect points at
    // an image that exists.
    EXPECT_EQ(Ids(images), surfaces);
    EXPECT_EQ("", SaveWarnings()) << "slash names raise no warning";
    ExpectSchemaValid(files[0]);
}

TEST_F(ScExport, BackslashTextureNamesWarnOncePerDocument)
{
    // With levels of detail on, four documents are written and each one reports the backslash
    // name. That gives four warning lines joined by CR LF, with none after the last.
    Settings.SaveLOD = true;
    Add({"odd", stSphere, "4x4", true, {0, 0, 0}, "odd\\name.png"});
    Add({"amp", stSphere, "4x4", true, {1, 0, 0}, "a&b <c>.png"});
    const auto files = Export("model.dae");
    ASSERT_EQ(4u, files.size());
    const std::string line = "Warning: texture image: odd\\name.png can't preview.";
    EXPECT_EQ(line + "\r\n" + line + "\r\n" + line + "\r\n" + line, SaveWarnings());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string text = ReadWholeFile(file);
        EXPECT_NE(std::string::npos, text.find("<init_from>a&amp;b &lt;c&gt;.png</init_from>"));
        const TXmlNode doc = Document(file);
        const auto images = doc.All("image");
        // After sorting, "a&b <c>.png" comes first and its '&', spaces and angle brackets each
        // become '_'. The other id keeps only the part after the backslash.
        EXPECT_EQ((std::vector<std::string>{"a_b__c_-img", "name-img"}), Ids(images));
        ASSERT_EQ(2u, images.size());
        EXPECT_EQ("a&b <c>.png", images[0]->First("init_from")->Text);
        // In the written path the backslash becomes '/'.
        EXPECT_EQ("odd/name.png", images[1]->First("init_from")->Text);
        std::vector<std::string> surfaces;
        for (const TXmlNode* s : doc.All("surface"))
            surfaces.push_back(s->First("init_from")->Text);
        EXPECT_EQ(Ids(images), surfaces);
        ExpectSchemaValid(file);
    }
}

// Positions of the first geometry of a document.
long long PositionCount(const TXmlNode& doc)
{
    // The first source is the positions source, because the writer emits positions before normals
    // and map. The result is -1 when the document has no source at all.
    const TXmlNode* src = doc.First("source");
    return src ? std::atoll(src->First("accessor")->At("count").c_str()) : -1;
}

TEST_F(ScExport, LevelOfDetailAndPhysicsFiles)
{
    struct Case {
        bool Lod, Physics;
        std::vector<std::string> Files;
        std::vector<long long> Positions; // of the 33 x 33 sphere, per mesh document
    } cases[] = {
        {false, false, {"model.dae"}, {994}},
        {false, true, {"model.dae", "model-phisics.dae"}, {994}},
        // 33 x 33 points, then 17 x 17, 9 x 9, 5 x 5: both poles and the seam welded.
        {true, false, {"model-lowest.dae", "model-low.dae", "model-medium.dae", "model-high.dae"},
            {14, 58, 242, 994}},
        {true, true,
            {"model-lowest.dae", "model-low.dae", "model-medium.dae", "model-high.dae",
                "model-phisics.dae"},
            {14, 58, 242, 994}},
    };
    Settings.OptimizeMesh = 0; // no merged quads: every grid point but the poles stays
    Add({"ball", stSphere, "32x32", false, {0, 0, 0}, ""});
    // Worked example: welding the seam of a 33 x 33 grid leaves 32 columns, so the 31 inner rows
    // give 992 points and each pole adds one point, for 994. The same rule gives 242, 58 and 14
    // for grids of 17, 9 and 5.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Lod) + std::to_string(c.Physics));
        // Each case writes into a fresh folder, so the folder listing counts only that case's
        // files.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        Settings.SaveLOD = c.Lod;
        Settings.SaveCubePhisics = c.Physics;
        const std::string folder = dir.path().toStdString() + "/";
        const auto files =
            ExportCollada(FProject, folder + "model.dae", ColladaOptionsFrom(Settings)).Written;
        std::vector<std::string> expected;
        for (const std::string& f : c.Files)
            expected.push_back(folder + f);
        EXPECT_EQ(expected, files);
        QStringList written = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(static_cast<qsizetype>(c.Files.size()), written.size())
            << written.join(' ').toStdString();
        for (std::size_t i = 0; i < c.Positions.size() && i < files.size(); ++i) {
            const TXmlNode doc = Document(files[i]);
            EXPECT_EQ(c.Positions[i], PositionCount(doc)) << files[i];
            // A single non-archived object makes one group, so every mesh document holds one node
            // with the bare id model.
            EXPECT_EQ((std::vector<std::string>{"model"}), Ids(doc.All("node")));
        }
        if (c.Physics) {
            const TXmlNode doc = Document(files.back());
            // The physics document holds one box, which is eight corner positions.
            EXPECT_EQ(8, PositionCount(doc));
            EXPECT_EQ((std::vector<std::string>{"model-Mesh-0"}), Ids(doc.All("geometry")));
            EXPECT_EQ((std::vector<std::string>{"model"}), Ids(doc.All("node")));
        }
        EXPECT_EQ("", SaveWarnings());
    }
}

TEST(ExportLevels, SmallGridsKeepFourQuadsPerAxis)
{
    struct Case {
        int Level, W, H, EW, EH;
    } cases[] = {
        // Sculpt-map sizes reduce as LodGridSize does.
        {0, 33, 33, 33, 33},
        {1, 33, 33, 17, 17},
        {2, 33, 33, 9, 9},
        {3, 33, 33, 5, 5},
        {1, 129, 9, 65, 5},
        {2, 129, 9, 17, 5},
        {3, 129, 9, 5, 5},
        {1, 5, 257, 5, 65},
        // Smaller grids stop at four quads per axis instead of two points.
        {3, 9, 9, 5, 5},
        {1, 5, 5, 5, 5},
        {2, 17, 5, 5, 5},
        {4, 33, 33, 5, 5},
        // Axes with fewer quads keep their points.
        {3, 3, 3, 3, 3},
        {1, 2, 4, 2, 4},
        {3, 2, 2, 2, 2},
    };
    // The cases never drop an axis of five or more points below five, and an axis with fewer than
    // four quads, such as 3 x 3 or 2 x 4, is returned unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::to_string(c.Level) + ": " + std::to_string(c.W) + "x" + std::to_string(c.H));
        int w = 0, h = 0;
        ExportLodGridSize(c.Level, c.W, c.H, w, h);
        EXPECT_EQ(c.EW, w);
        EXPECT_EQ(c.EH, h);
    }
}

TEST_F(ScExport, SmallGridsStayInTheCoarserDocuments)
{
    Settings.SaveLOD = true;
    Settings.OptimizeMesh = 0;
    // The 4x4 torus already has only four quads per axis, so every level keeps all of it: 4 x 4
    // quads at two triangles each is 32.
    Add({"ring", stTorus, "4x4", true, {0, 0, 0}, ""});
    Add({"ball", stSphere, "8x8", true, {1, 0, 0}, ""});
    const auto files = Export("model.dae");
    ASSERT_EQ(4u, files.size());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const auto sets = DocumentSets(Document(file));
        ASSERT_EQ(2u, sets.size());
        // 4 x 4 quads of the torus, 4 x 4 (or 8 x 8) of the sphere less its pole triangles.
        EXPECT_EQ(32, sets[0].Counts.Triangles);
        // The sphere's count depends on the level. At 4 x 4 quads, its two pole rows collapse to
        // one triangle per quad, so 32 - 8 = 24 is the least it can have.
        EXPECT_LE(24, sets[1].Counts.Triangles);
    }
}

TEST_F(ScExport, EveryNameGoesThroughAutoRename)
{
    Settings.SaveLOD = true;
    Settings.SaveCubePhisics = true;
    Add({"ball", stSphere, "8x8", true, {0, 0, 0}, ""});
    const auto first = Export("model.dae");
    ASSERT_EQ(5u, first.size());
    EXPECT_EQ("", SaveWarnings());
    const std::string firstHigh = ReadWholeFile(first[3]);

    // The five names are now taken and overwrite is off, so each file is written under a _001 name
    // with one warning per file.
    const auto second = Export("model.dae");
    const std::vector<std::string> suffixes = {"-lowest", "-low", "-medium", "-high", "-phisics"};
    ASSERT_EQ(5u, second.size());
    std::string warnings;
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(Path("model" + suffixes[i] + "_001.dae"), second[i]);
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(second[i])));
        if (!warnings.empty())
            warnings += "\r\n";
        warnings += "model" + suffixes[i] + " is Renamed to \"" + second[i] + "\".";
    }
    EXPECT_EQ(warnings, SaveWarnings()) << "one note per changed name";
    EXPECT_EQ(firstHigh, ReadWholeFile(first[3])) << "the first export is left alone";
    // The renamed documents keep the ids of the export's base name.
    EXPECT_EQ((std::vector<std::string>{"model"}), Ids(Document(second[3]).All("node")));
    EXPECT_EQ((std::vector<std::string>{"model-Mesh-0"}), Ids(Document(second[4]).All("geometry")));

    // With "File OverWrite" on, the names stay.
    ClearSaveWarnings();
    Settings.FileOverWrite = true;
    // With overwrite on, the same five paths are written again.
    EXPECT_EQ(first, Export("model.dae"));
    EXPECT_EQ("", SaveWarnings());
}

TEST_F(ScExport, PhysicsBoxEnclosesEveryObject)
{
    Settings.SaveCubePhisics = true;
    // 30 m from the origin, beyond the +-20 m box the bounds might start from.
    Add({"near", stSphere, "8x8", true, {0, 0, 0}, ""});
    Add({"far", stTorus, "8x8", false, {30, 22, -25}, ""});
    const auto files = Export("2012 house.dae");
    ASSERT_EQ(2u, files.size());
    EXPECT_EQ(Path("2012 house-phisics.dae"), files[1]);

    // ExtendBounds takes hi before lo. Starting at plus and minus 1e9 lets the first object set
    // both bounds.
    TDbl3D lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
    for (int i = 0; i < FProject.Count(); ++i)
        FProject[i].ExtendBounds(hi, lo);
    const TXmlNode doc = Document(files[1]);
    const std::vector<double> v = Numbers(doc.First("float_array")->Text);
    ASSERT_EQ(24u, v.size());
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        double mn = 1e9, mx = -1e9;
        // float_array holds x, y, z triples, so stepping by 3 from the axis index visits that
        // coordinate of each of the eight corners.
        for (std::size_t i = static_cast<std::size_t>(axis); i < v.size(); i += 3) {
            mn = std::min(mn, v[i]);
            mx = std::max(mx, v[i]);
        }
        // Each box face must match the objects' bounds within 1e-5, so the box reaches out to the
        // far torus.
        EXPECT_NEAR(lo[static_cast<std::size_t>(axis)], mn, 1e-5);
        EXPECT_NEAR(hi[static_cast<std::size_t>(axis)], mx, 1e-5);
    }
    // Same ids in the physics document as in the main one, made valid XML names.
    const TXmlNode main = Document(files[0]);
    // The name that starts with a digit gets a '_' prefix, and both documents carry that same
    // prefixed id.
    EXPECT_EQ("_2012_house-Mesh-0", Ids(main.All("geometry")).front());
    EXPECT_EQ((std::vector<std::string>{"_2012_house-Mesh-0"}), Ids(doc.All("geometry")));
    EXPECT_EQ((std::vector<std::string>{"_2012_house"}), Ids(doc.All("node")));
    ExpectSchemaValid(files[0]);
    ExpectSchemaValid(files[1]);
}

TEST_F(ScExport, FailuresRaiseTheirError)
{
    // Nothing to export: no file at all.
    Settings.SaveCubePhisics = true;
    // With physics on but no objects, the export throws before writing any file, the physics box
    // included.
    EXPECT_THROW(Export("model.dae"), TScError);
    EXPECT_TRUE(QDir(FDir.path()).entryList(QDir::Files).isEmpty());

    // A name that cannot be written ends the export there; earlier files stay.
    Add({"ball", stSphere, "4x4", true, {0, 0, 0}, ""});
    Settings.SaveLOD = true;
    Settings.FileOverWrite = true;
    // A folder named model-low.dae cannot be written as a file, so the second level fails. The
    // files are written in the order lowest, low, medium, high, physics, so only model-lowest.dae
    // remains.
    ASSERT_TRUE(QDir(FDir.path()).mkdir("model-low.dae"));
    EXPECT_THROW(Export("model.dae"), TScError);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(Path("model-lowest.dae"))));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Path("model-medium.dae"))));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Path("model-phisics.dae"))));
}

TEST_F(ScExport, UnusedPrimsArePurged)
{
    TScObject& obj = Add({"ball", stSphere, "4x4", true, {0, 0, 0}, ""});
    TADbl3D grid;
    TStitchType st = stPlane;
    MakePrimitive("4x4", st, grid);
    FPrims.AddLoaded("unused.tga", st, grid);
    ASSERT_EQ(2, FPrims.Count());
    // Export drops prims that no object uses, which leaves the sphere's prim as the only one, at
    // index 0.
    Export("model.dae");
    ASSERT_EQ(1, FPrims.Count());
    EXPECT_EQ(&obj.Prim(), &FPrims[0]);
}

// ---------------------------------------------------------------------------
// Exported projects read back by independent tools

TEST_F(ScExport, DocumentsAreValidAndReadByAnIndependentReader)
{
    struct Case {
        const char* Name;
        std::vector<TObjectSpec> Objects;
        bool Lod;
        int Optimize;
    } cases[] = {
        {"every stitching type, textures in and outside the folder",
            {{"s", stSphere, "16x8", false, {0, 0, 0}, "work/a.png"},
                {"t", stTorus, "8x8", false, {2, 0, 0}, "tex/wood.png"},
                {"p", stPlane, "4x2", false, {4, 0, 0}, ""},
                {"c", stCylinder, "8x4", true, {6, 0, 0}, "work/skin/b.png"},
                {"q", stPlane, "1x1", true, {8, 0, 0}, "tex/wood.png"}},
            false, 2},
        {"archived groups with levels of detail and physics",
            {{"a0", stSphere, "8x8", true, {0, 0, 0}, ""},
                {"a1", stTorus, "16x4", true, {1, 0, 0}, "work/a.png"},
                {"a2", stPlane, "2x2", true, {2, 0, 0}, ""},
                {"o0", stCylinder, "8x8", false, {3, 0, 0}, ""},
                {"a3", stCylinder, "32x32", true, {4, 0, 0}, "tex/wood.png"},
                {"a4", stSphere, "4x4", true, {5, 0, 0}, ""},
                {"a5", stPlane, "1x3", true, {6, 0, 0}, "work/a.png"},
                {"a6", stSphere, "8x8", true, {7, 0, 0}, ""},
                {"a7", stTorus, "8x8", true, {8, 0, 0}, ""},
                {"o1", stSphere, "64x16", false, {9, 0, 0}, "tex/wood.png"},
                {"a8", stTorus, "4x4", true, {10, 0, 0}, ""},
                {"a9", stSphere, "8x8", true, {11, 0, 0}, ""}},
            true, 1},
    };
    // One case covers all four stitch types with textures inside and outside "work". The other has
    // ten archived objects and two others, with levels of detail and physics.
    // ExpectReadableDocument reads back every file written.
    ASSERT_TRUE(QDir(FDir.path()).mkpath("work"));
    Settings.SaveCubePhisics = true;
    Settings.FileOverWrite = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FProject.ClearObjects();
        for (const TObjectSpec& o : c.Objects)
            Add(o);
        Settings.SaveLOD = c.Lod;
        Settings.OptimizeMesh = c.Optimize;
        const auto files = Export("work/model.dae");
        // Levels of detail give four mesh documents plus the physics document; otherwise there is
        // one mesh document plus physics.
        ASSERT_EQ(c.Lod ? 5u : 2u, files.size());
        for (const std::string& file : files)
            ExpectReadableDocument(FDir, file);
    }
}

} // namespace
