/*
 * Counts a load's grid points against one maximum, in separate running totals for prims and for
 * objects, each item adding a fixed upkeep on top of its grid; RequireLoadable replays a project's
 * cache and objects through a fresh budget before anything is written.
 */
#include "project/uScProjectLimits.h"

#include "core/uScError.h"
#include "project/uScObjectList.h"

#include <algorithm>
#include <string>

namespace {

long long Points(int width, int height)
{
    // Negative sizes count as zero; e.g. 33 x 33 gives 1089 + 1024 = 2113 points.
    return static_cast<long long>(std::max(width, 0)) * std::max(height, 0) + kLoadItemPoints;
}

} // namespace

TProjectLoadBudget::TProjectLoadBudget(const TProjectLimits& limits) : FMax(limits.MaxLoadPoints)
{
}

void TProjectLoadBudget::TakePrim(int width, int height)
{
    FPrims += Points(width, height);
    if (FPrims > FMax)
        throw TScError("The project is too large to load (its sculpted prims hold more than " +
            std::to_string(FMax) + " grid points).");
}

void RequireLoadable(const TScObjects& project, const TProjectLimits& limits)
{
    try {
        TProjectLoadBudget budget(limits);
        const TScPrims& prims = project.Prims();
        for (int i = 0; i < prims.Count(); ++i)
            budget.TakePrim(prims[i].Width, prims[i].Height);
        for (int i = 0; i < project.Count(); ++i)
            budget.TakeObject(project[i].Prim().Width, project[i].Prim().Height);
    } catch (const TScError& e) {
        // The budget's own message gains the note that the file was not saved.
        throw TScError(e.what() + std::string(kNotSavedTooLarge));
    }
}

void TProjectLoadBudget::TakeObject(int width, int height)
{
    FObjects += Points(width, height);
    if (FObjects > FMax)
        throw TScError("The project is too large to load (its objects hold more than " +
            std::to_string(FMax) + " grid points).");
}
