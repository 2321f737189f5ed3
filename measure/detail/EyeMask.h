// Mask polygons prepared for the fold: each polygon's scaling centre, its edges' outward
// normals and its bounding box, so that the scale at which a point enters it (its gauge) takes
// one dot product per edge. Internal to the measurement library.
#pragma once

#include <limits>
#include <span>
#include <vector>

#include "measure/Eye.h"

namespace scopedsp::eye {

class PreparedMask {
public:
  // The polygons of a mask that maskProblem accepts.
  explicit PreparedMask(std::span<const MaskPolygon> mask);

  bool empty() const noexcept { return polygons_.empty(); }

  // The smallest scale s >= 0 at which a polygon, scaled by s about its centre, holds (x, y)
  // (the point lies strictly inside the unscaled mask when it is below 1), taken only where it
  // can be below `bound`: points that cannot be return `bound` itself. The phase is tried at x
  // and one UI either side.
  double gauge(double x, double y, double bound) const noexcept;

  // The box outside which no point (phase x in [0, 1)) can have a gauge below `bound` (> 0):
  // the polygons' boxes scaled by bound, in x the whole line when one of them reaches beyond
  // 0 .. 1 (its copies one UI either side then matter).
  struct Box {
    double xLow, xHigh, yLow, yHigh;
    bool holds(double x, double y) const noexcept {
      return y >= yLow && y <= yHigh && x >= xLow && x <= xHigh;
    }
  };
  Box band(double bound) const noexcept;

private:
  struct Polygon {
    double cx = 0.0, cy = 0.0;
    // Edge i: the point is outside its line when nx[i] (x - cx) + ny[i] (y - cy) > h[i].
    std::vector<double> nx, ny, invH;
    double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;
  };
  static double polygonGauge(const Polygon& polygon, double x, double y) noexcept;

  std::vector<Polygon> polygons_;
};

}  // namespace scopedsp::eye
