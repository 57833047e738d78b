#include "core/uScError.h"
#include "project/uScProjectLimits.h"
#include "sculptfiles/uScPrimitives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The grids the program makes reach the readers' largest size, and the largest
// index and coordinate take the characters the line lengths count.
TEST(ProjectLimits, LineLengthsComeFromTheLargestGridAndCoordinates)
{
    EXPECT_EQ(kPrimitiveMaxFaces + 1, kMaxGridSide);
    EXPECT_EQ(std::to_string(kMaxGridSide - 1).size(), kMaxIndexChars);
    // "-0.99218750": the longest coordinate text.
    EXPECT_EQ(kMaxValueLineBytes,
        std::string(
            "<value left=\"256\" top=\"256\">-0.99218750 -0.99218750 -0.99218750</value>\r\n")
            .size());
    EXPECT_EQ(kMaxLockedLineBytes, std::string("<value left=\"256\" top=\"256\" />\r\n").size());
}

struct TTake {
    bool Prim;
    int Width;
    int Height;
};

// Prims and objects are counted apart, each against the whole limit: objects
// that share a prim do not charge its points again.
TEST(ProjectLimits, BudgetCountsPrimsOnceAndObjectsApart)
{
    const long long item = 9 * 9 + kLoadItemPoints;
    const struct {
        const char* Label;
        std::vector<TTake> Takes;
        int Throws; // index of the take that raises, -1 for none
        const char* Message;
    } cases[] = {
        {"one prim shared by three objects",
            {{true, 9, 9}, {false, 9, 9}, {false, 9, 9}, {false, 9, 9}}, -1, ""},
        {"three prims and three objects",
            {{true, 9, 9}, {true, 9, 9}, {true, 9, 9}, {false, 9, 9}, {false, 9, 9}, {false, 9, 9}},
            -1, ""},
        {"a fourth object",
            {{true, 9, 9}, {false, 9, 9}, {false, 9, 9}, {false, 9, 9}, {false, 9, 9}}, 4,
            "The project is too large to load (its objects hold more than 3315 grid points)."},
        {"a fourth prim", {{true, 9, 9}, {true, 9, 9}, {true, 9, 9}, {true, 9, 9}}, 3,
            "The project is too large to load (its sculpted prims hold more than 3315 grid "
            "points)."},
        {"one grid larger than the whole limit", {{true, 65, 65}}, 0,
            "The project is too large to load (its sculpted prims hold more than 3315 grid "
            "points)."},
        {"negative sizes cost only the upkeep", {{true, -9, 9}, {true, 9, -9}, {true, -1, -1}}, -1,
            ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        TProjectLimits limits;
        limits.MaxLoadPoints = 3 * item;
        TProjectLoadBudget budget(limits);
        int thrown = -1;
        std::string message;
        for (int i = 0; i < static_cast<int>(c.Takes.size()) && thrown < 0; ++i) {
            const TTake& t = c.Takes[static_cast<std::size_t>(i)];
            try {
                if (t.Prim)
                    budget.TakePrim(t.Width, t.Height);
                else
                    budget.TakeObject(t.Width, t.Height);
            } catch (const TScError& e) {
                thrown = i;
                message = e.what();
            }
        }
        EXPECT_EQ(thrown, c.Throws);
        EXPECT_EQ(message, c.Message);
    }
}

// The default budget holds the largest project the editor makes at "Max Objects"
// (every object on its own prim of the largest grid) with room for more, and
// stops the first grid beyond its headroom.
TEST(ProjectLimits, DefaultBudgetHoldsTheLargestProjectWithHeadroom)
{
    TProjectLoadBudget budget;
    const int fits = kProjectLimitHeadroom * kMaxObjectsSetting;
    for (int i = 0; i < fits; ++i) {
        budget.TakePrim(kMaxGridSide, kMaxGridSide);
        budget.TakeObject(kMaxGridSide, kMaxGridSide);
    }
    EXPECT_THROW(budget.TakePrim(kMaxGridSide, kMaxGridSide), TScError);
    EXPECT_THROW(budget.TakeObject(kMaxGridSide, kMaxGridSide), TScError);
}

} // namespace
