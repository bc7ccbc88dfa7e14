// A page turned upright about one of its corners, and the paper's size
// from its four corners.
//
// Method: every destination pixel's centre is mapped back into the source
// by the inverse turn (origin + R(angle) (u, v)) and sampled there:
// bilinearly, the position in 16.16 fixed point and the weights its upper
// 8 fraction bits, or at the nearest pixel. Positions advance by constant
// steps along a line, so a pixel costs a few additions, its four samples
// and two blends. A position more than half a pixel outside the source
// takes the fill colour; within that half pixel the edge pixels repeat.
// 1-bit pages are sampled at the nearest pixel. Cost: O(destination pixels).
// The bilinear turn runs the stretch of each line whose four neighbours all
// lie inside the source through a kernel without bounds or clamps (the
// reference loop, every pixel checked, stays for the rest and for tests:
// both give the same bytes).
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/support/PaperEdges.h"
#include "runtime/support/RasterView.h"

namespace vyrrt {

// Destination (u, v) maps to source origin + (u cos - v sin, u sin + v cos).
struct TurnMap {
  double originX = 0;
  double originY = 0;
  double cosine = 1;
  double sine = 0;
};

enum class Sampling { Nearest, Bilinear };
enum class TurnKernel { Fast, Reference };

// The source and destination must have the same samples per pixel and
// bits; `fill` is red | green << 8 | blue << 16 (gray: red; 1-bit: a set
// bit when nonzero).
void TurnRaster(const RasterView& source, const RasterView& destination, const TurnMap& map, Sampling sampling,
                uint32_t fill, TurnKernel kernel = TurnKernel::Fast);

// The turn that sets a quad's top edge level with the base corner at the
// destination's left-top (or, `fromRightTop`, its right-top of a
// destination `destinationWidth` wide).
TurnMap UprightTurn(const Quad& quad, bool fromRightTop, uint32_t destinationWidth);

// The angle of the top edge (left-top to right-top), radians, y down.
double TopEdgeAngle(const Quad& quad);

// The paper's width and length: the mean lengths of the opposite edges.
struct PaperSize {
  double width = 0;
  double length = 0;
};
PaperSize QuadPaperSize(const Quad& quad);

// The paper's size in whole pixels; false when a side rounds below 1 or
// above `maxSide`.
bool WholePaperSize(const Quad& quad, uint32_t maxSide, uint32_t& width, uint32_t& length);

// Whether corners can be a page's in an image of this size: none more than
// one image side outside it, and a top edge of some length.
bool PlausibleCorners(const Quad& quad, uint32_t width, uint32_t height);

// Where a source point lands in the destination of the map.
PointF TurnedPoint(const TurnMap& map, const PointF& point);

// The corners of a rotation record (the turning records of the
// image-processing and turning libraries share these field names).
template <class Record>
Quad CornersOf(const Record& record) {
  auto point = [](const auto& p) { return PointF{static_cast<double>(p.x), static_cast<double>(p.y)}; };
  return {point(record.leftTop), point(record.rightTop), point(record.leftBottom), point(record.rightBottom)};
}

// The record's corners and slant after the turn: its corners mapped
// forward, rounded to whole pixels.
template <class Record>
void WriteTurnedCorners(const TurnMap& map, const Quad& quad, Record& record) {
  auto forward = [&map](const PointF& p, auto& out) {
    const PointF turned = TurnedPoint(map, p);
    out.x = static_cast<int32_t>(std::lround(turned.x));
    out.y = static_cast<int32_t>(std::lround(turned.y));
  };
  forward(quad.leftTop, record.leftTopAfter);
  forward(quad.leftBottom, record.leftBottomAfter);
  forward(quad.rightTop, record.rightTopAfter);
  forward(quad.rightBottom, record.rightBottomAfter);
  record.slantAfter.x = record.rightTopAfter.x - record.leftTopAfter.x;
  record.slantAfter.y = record.rightTopAfter.y - record.leftTopAfter.y;
}

}  // namespace vyrrt
