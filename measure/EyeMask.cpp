// Mask polygons: the default mask, the check that a list is one, and the gauge of a point.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "detail/EyeMask.h"

namespace scopedsp {

namespace {

// Checks mask polygons and prepares them for gauging a point: finding the factor by which a
// polygon must be scaled about its centre to just reach the point, below 1 inside and above 1
// outside. A list should pass maskProblem before PreparedMask is built from it, since the
// constructor needs a first vertex and the gauge relies on convexity. The constructor turns edges
// into scaled half-planes that polygonGauge evaluates, while band and gauge use the stored extents
// to rule out points cheaply.
double cross(const MaskPoint& o, const MaskPoint& a, const MaskPoint& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Twice the signed area.
double doubleArea(const MaskPolygon& polygon) {
  double area = 0.0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const MaskPoint& a = polygon[i];
    const MaskPoint& b = polygon[(i + 1) % polygon.size()];
    area += a.x * b.y - b.x * a.y;
  }
  return area;
}

// Strictly inside a convex polygon (either winding).
bool strictlyInside(const MaskPolygon& polygon, MaskPoint point) {
  const double sign = doubleArea(polygon) > 0.0 ? 1.0 : -1.0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    // The winding's sign makes inside positive for both directions; a point on an edge gives 0 and
    // counts as outside.
    if (sign * cross(polygon[i], polygon[(i + 1) % polygon.size()], point) <= 0.0) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::vector<MaskPolygon> defaultEyeMask() {
  return {{{0.25, 0.5}, {0.4, 0.75}, {0.6, 0.75}, {0.75, 0.5}, {0.6, 0.25}, {0.4, 0.25}}};
}

std::string maskProblem(std::span<const MaskPolygon> mask) {
  for (std::size_t p = 0; p < mask.size(); ++p) {
    const MaskPolygon& polygon = mask[p];
    const std::string name = "polygon " + std::to_string(p);
    if (polygon.size() < 3) {
      return name + " has " + std::to_string(polygon.size()) + " points, at least 3 needed";
    }
    for (const MaskPoint& point : polygon) {
      if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
        return name + " has a coordinate that is not finite";
      }
    }
    const double area = doubleArea(polygon);
    // Written as a negated comparison so that a NaN area, from coordinates large enough to
    // overflow, is refused too.
    if (!(std::abs(area) > 1e-12)) {
      return name + " has no area";
    }
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const double turn =
          cross(polygon[i], polygon[(i + 1) % polygon.size()], polygon[(i + 2) % polygon.size()]);
      // Each turn must have the sign of the area; collinear vertices give 0 and pass.
      if (turn * area < 0.0) {
        return name + " is not convex";
      }
    }
  }
  return {};
}

}  // namespace scopedsp

namespace scopedsp::eye {

PreparedMask::PreparedMask(std::span<const MaskPolygon> mask) {
  for (const MaskPolygon& source : mask) {
    Polygon polygon;
    MaskPoint centre{0.5, 0.5};
    // The centre must be strictly inside, or some edge would have no distance to scale by; the
    // vertices' mean serves when (0.5, 0.5) is not.
    if (!strictlyInside(source, centre)) {
      centre = {0.0, 0.0};
      for (const MaskPoint& point : source) {
        centre.x += point.x / static_cast<double>(source.size());
        centre.y += point.y / static_cast<double>(source.size());
      }
    }
    polygon.cx = centre.x;
    polygon.cy = centre.y;
    polygon.minX = polygon.maxX = source.front().x;
    polygon.minY = polygon.maxY = source.front().y;
    for (std::size_t i = 0; i < source.size(); ++i) {
      const MaskPoint& a = source[i];
      const MaskPoint& b = source[(i + 1) % source.size()];
      double nx = b.y - a.y;
      double ny = a.x - b.x;
      double h = nx * (a.x - centre.x) + ny * (a.y - centre.y);
      // Points the normal outward. The default mask's first edge gives (0.25, -0.15) and h =
      // -0.0625, flipped to (-0.25, 0.15) and 0.0625, so invH is 16.
      if (h < 0.0) {
        nx = -nx;
        ny = -ny;
        h = -h;
      }
      if (h > 0.0) {  // a collinear edge through the centre bounds nothing
        polygon.nx.push_back(nx);
        polygon.ny.push_back(ny);
        polygon.invH.push_back(1.0 / h);
      }
      polygon.minX = std::min(polygon.minX, a.x);
      polygon.maxX = std::max(polygon.maxX, a.x);
      polygon.minY = std::min(polygon.minY, a.y);
      polygon.maxY = std::max(polygon.maxY, a.y);
    }
    polygons_.push_back(std::move(polygon));
  }
}

double PreparedMask::polygonGauge(const Polygon& polygon, double x, double y) noexcept {
  const double dx = x - polygon.cx;
  const double dy = y - polygon.cy;
  double scale = 0.0;
  for (std::size_t i = 0; i < polygon.nx.size(); ++i) {
    // The normal's length cancels against invH, so an edge's line reads 1. In the default mask,
    // (0.375, 0.5) gives 0.03125 * 16 = 0.5, halfway to the corner at x = 0.25.
    scale = std::max(scale, (polygon.nx[i] * dx + polygon.ny[i] * dy) * polygon.invH[i]);
  }
  return scale;
}

PreparedMask::Box PreparedMask::band(double bound) const noexcept {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // Starts inverted, so an empty mask yields a box that holds no point.
  Box box{kInfinity, -kInfinity, kInfinity, -kInfinity};
  for (const Polygon& polygon : polygons_) {
    box.xLow = std::min(box.xLow, polygon.cx + bound * (polygon.minX - polygon.cx));
    box.xHigh = std::max(box.xHigh, polygon.cx + bound * (polygon.maxX - polygon.cx));
    box.yLow = std::min(box.yLow, polygon.cy + bound * (polygon.minY - polygon.cy));
    box.yHigh = std::max(box.yHigh, polygon.cy + bound * (polygon.maxY - polygon.cy));
  }
  // gauge also tries x one unit to either side, so a box past 0 or 1 can be reached from the
  // opposite end and x can no longer exclude anything. The default mask at bound 2 spans exactly 0
  // to 1 and keeps its limits.
  if (box.xLow < 0.0 || box.xHigh > 1.0) {
    box.xLow = -kInfinity;
    box.xHigh = kInfinity;
  }
  return box;
}

double PreparedMask::gauge(double x, double y, double bound) const noexcept {
  // Caps the result at bound and shrinks with each closer polygon, so later ones are rejected
  // sooner.
  double best = bound;
  for (const Polygon& polygon : polygons_) {
    // Inside the polygon scaled by `best` only if inside its box scaled by `best`.
    if (y < polygon.cy + best * (polygon.minY - polygon.cy) ||
        y > polygon.cy + best * (polygon.maxY - polygon.cy)) {
      continue;
    }
    const double left = polygon.cx + best * (polygon.minX - polygon.cx);
    const double right = polygon.cx + best * (polygon.maxX - polygon.cx);
    // The mask repeats with period 1 in x, but not in y.
    for (const double shifted : {x - 1.0, x, x + 1.0}) {
      if (shifted >= left && shifted <= right) {
        best = std::min(best, polygonGauge(polygon, shifted, y));
      }
    }
  }
  return best;
}

}  // namespace scopedsp::eye
