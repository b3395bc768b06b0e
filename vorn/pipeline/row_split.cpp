#include "row_split.h"

#include <cstdint>

namespace {
// Differences below this share of the slower time are noise.
constexpr double tolerance = 0.02;
}  // namespace

void RowSplit::prepare(int rowCount, int parts)
{
    if (rowCount == rows && static_cast<int>(bounds.size()) == parts + 1)
        return;
    rows = rowCount;
    bounds.resize(static_cast<std::size_t>(parts) + 1);
    for (int k = 0; k <= parts; ++k)
        bounds[static_cast<std::size_t>(k)] =
            static_cast<int>(static_cast<std::int64_t>(rows) * k / parts);
}

void RowSplit::balance(const std::vector<double>& seconds)
{
    const int parts = static_cast<int>(bounds.size()) - 1;
    for (int k = 1; k < parts; ++k) {
        const std::size_t at = static_cast<std::size_t>(k);
        const double before = seconds[at - 1], after = seconds[at];
        if (before > after * (1.0 + tolerance) && bounds[at] - bounds[at - 1] > 1)
            --bounds[at];
        else if (after > before * (1.0 + tolerance) && bounds[at + 1] - bounds[at] > 1)
            ++bounds[at];
    }
}
