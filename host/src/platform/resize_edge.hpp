#pragma once

#include <optional>

namespace zenlark {

enum class ResizeEdge { North, South, East, West, NorthEast, NorthWest, SouthEast, SouthWest };

// Which edge of a frameless window a pointer at (x, y) grabs, if any: a band of
// `band` pixels along each side, corners winning over sides.
inline std::optional<ResizeEdge> resize_edge_at(double x, double y, double width, double height,
                                                double band) {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return std::nullopt;
    bool const left = x < band, right = x >= width - band;
    bool const top = y < band, bottom = y >= height - band;
    if (top && left)
        return ResizeEdge::NorthWest;
    if (top && right)
        return ResizeEdge::NorthEast;
    if (bottom && left)
        return ResizeEdge::SouthWest;
    if (bottom && right)
        return ResizeEdge::SouthEast;
    if (top)
        return ResizeEdge::North;
    if (bottom)
        return ResizeEdge::South;
    if (left)
        return ResizeEdge::West;
    if (right)
        return ResizeEdge::East;
    return std::nullopt;
}

} // namespace zenlark
