#include <gtest/gtest.h>

#include <vector>

#include "row_split.h"

namespace {

std::vector<int> bandsOf(const RowSplit& split, int parts)
{
    std::vector<int> bounds;
    for (int k = 0; k <= parts; ++k)
        bounds.push_back(split.begin(k));
    return bounds;
}

TEST(RowSplit, StartsEvenAndStartsOverWhenRowsOrPartsChange)
{
    RowSplit split;
    split.prepare(239, 2);
    EXPECT_EQ(bandsOf(split, 2), (std::vector<int>{0, 119, 239}));
    split.balance({2.0, 1.0});
    split.prepare(239, 2);  // unchanged: the balanced bands stay
    EXPECT_EQ(bandsOf(split, 2), (std::vector<int>{0, 118, 239}));
    split.prepare(100, 2);
    EXPECT_EQ(bandsOf(split, 2), (std::vector<int>{0, 50, 100}));
    split.prepare(100, 3);
    EXPECT_EQ(bandsOf(split, 3), (std::vector<int>{0, 33, 66, 100}));
}

TEST(RowSplit, EachBoundaryMovesOneRowAwayFromTheClearlySlowerSide)
{
    struct Case {
        const char* name;
        std::vector<double> seconds;
        std::vector<int> after;
    };
    const Case cases[] = {
        {"first slower", {1.10, 1.00, 1.00}, {0, 32, 66, 99}},
        {"last slower", {1.00, 1.00, 1.10}, {0, 33, 67, 99}},
        {"middle slower", {1.00, 1.10, 1.00}, {0, 34, 65, 99}},
        {"within the noise", {1.01, 1.00, 1.015}, {0, 33, 66, 99}},
    };
    for (const Case& c : cases) {
        RowSplit split;
        split.prepare(99, 3);
        split.balance(c.seconds);
        EXPECT_EQ(bandsOf(split, 3), c.after) << c.name;
    }
}

TEST(RowSplit, ABandIsNeverEmptied)
{
    RowSplit split;
    split.prepare(3, 3);
    for (int frame = 0; frame < 10; ++frame)
        split.balance({5.0, 1.0, 1.0});
    EXPECT_EQ(bandsOf(split, 3), (std::vector<int>{0, 1, 2, 3}));
    split.prepare(10, 2);
    for (int frame = 0; frame < 20; ++frame)
        split.balance({1.0, 5.0});
    EXPECT_EQ(bandsOf(split, 2), (std::vector<int>{0, 9, 10}));
}

}  // namespace
