// The conversion of a grid index (an int, as the grid sizes are) to the index type
// of the rows and columns, in one place.
#pragma once

#include <cstddef>

// Callers pass indices already known to lie inside the grid, so never negative.
inline std::size_t Idx(int i)
{
    return static_cast<std::size_t>(i);
}
