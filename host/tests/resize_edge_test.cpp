/*
 * Checks resize_edge_at on a 1280 by 800 window with a band of 6: a point inside the band along a
 * side names that side, corners win where two bands meet, and points in the middle or outside the
 * window get no edge.
 */
#include <gtest/gtest.h>

#include "platform/resize_edge.hpp"

using namespace zenlark;

TEST(ResizeEdge, GrabsTheBandAlongEachSideWithCornersFirst) {
    constexpr double width = 1280, height = 800, band = 6;
    struct Case {
        double x, y;
        std::optional<ResizeEdge> edge;
    };
    // The band is half-open: y 5.9 is North but 6 is not. South starts at 800 - 6 = 794, so 793.9
    // misses it, and East starts at 1280 - 6 = 1274. The window covers x from 0 up to 1280 and y
    // from 0 up to 800, exclusive, so -1 and 800 fall outside.
    const Case cases[] = {
        {640, 400, std::nullopt},
        {0, 0, ResizeEdge::NorthWest},
        {1279, 0, ResizeEdge::NorthEast},
        {0, 799, ResizeEdge::SouthWest},
        {1279, 799, ResizeEdge::SouthEast},
        {5, 3, ResizeEdge::NorthWest},
        {640, 0, ResizeEdge::North},
        {640, 5.9, ResizeEdge::North},
        {640, 6, std::nullopt},
        {640, 794, ResizeEdge::South},
        {640, 793.9, std::nullopt},
        {0, 400, ResizeEdge::West},
        {1274, 400, ResizeEdge::East},
        {1273.9, 400, std::nullopt},
        {-1, 400, std::nullopt},
        {640, 800, std::nullopt},
    };
    // Streams the coordinates, so a failure names the case.
    for (auto const& c : cases)
        EXPECT_EQ(resize_edge_at(c.x, c.y, width, height, band), c.edge) << c.x << "," << c.y;
}
