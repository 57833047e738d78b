#include "ProjectTestUtil.h"

#include <stdexcept>

namespace {

class ProjectGlobals : public TProjectTest {
protected:
    void TearDown() override
    {
        DestroyGlobalPrims();
        TProjectTest::TearDown();
    }
};

TEST_F(ProjectGlobals, CreatedAndDestroyedInOrder)
{
    EXPECT_FALSE(MainProjectExists());
    EXPECT_THROW(MainProject(), std::logic_error);
    EXPECT_THROW(GlobalPrims(), std::logic_error);
    EXPECT_FALSE(CanUndo());

    CreateGlobalPrims();
    CreateMainProject();
    CreateMainProject(); // a second call changes nothing
    ASSERT_TRUE(MainProjectExists());
    EXPECT_EQ(&MainProject().Prims(), &GlobalPrims());
    EXPECT_TRUE(MainProject().WithImages());

    // Objects of the main project draw from the global cache.
    TScObject* obj = MainProject().AddObject("", "32x32", nullptr, stSphere);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(&obj->PrimCache(), &GlobalPrims());
    EXPECT_EQ(GlobalPrims().Count(), 1);
    EXPECT_TRUE(obj->Texture.Image.has_value());

    RecordUndo();
    obj->Position = {1, 0, 0};
    RecordUndo();
    EXPECT_TRUE(CanUndo());
    Undo();
    EXPECT_EQ(MainProject()[0].Position[0], 0.0);
    EXPECT_TRUE(CanRedo());
    Redo();
    EXPECT_EQ(MainProject()[0].Position[0], 1.0);

    // Destroying the cache first takes the project (whose objects hold its prims) along.
    DestroyGlobalPrims();
    EXPECT_FALSE(MainProjectExists());
    EXPECT_THROW(UndoHistory(), std::logic_error);
    DestroyGlobalPrims();
}

TEST_F(ProjectGlobals, TestsCanOwnTheirProjects)
{
    CreateMainProject();
    TScPrims prims;
    TScObjects own(prims, false);
    own.AddObject("", "32x32", nullptr, stSphere);
    EXPECT_EQ(prims.Count(), 1);
    EXPECT_EQ(GlobalPrims().Count(), 0);
}

} // namespace
