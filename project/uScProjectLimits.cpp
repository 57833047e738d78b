#include "project/uScProjectLimits.h"

#include "core/uScError.h"

#include <algorithm>
#include <string>

namespace {

long long Points(int width, int height)
{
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

void TProjectLoadBudget::TakeObject(int width, int height)
{
    FObjects += Points(width, height);
    if (FObjects > FMax)
        throw TScError("The project is too large to load (its objects hold more than " +
            std::to_string(FMax) + " grid points).");
}
