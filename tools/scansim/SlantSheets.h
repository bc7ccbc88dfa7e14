// Sample sheets fed at a slant: paper turned about its centre on a dark,
// noisy backing, its edges anti-aliased (a pixel on an edge takes the share
// of paper it sees), with dark marks touching its edges so that a
// detector's edge points have outliers, and optionally inside a carrier
// sheet. The true corners come with the image.
#pragma once

#include <cstdint>

#include "tools/scansim/SampleSheets.h"

namespace scansim {

struct SheetPoint {
  double x = 0;
  double y = 0;
};

struct SlantedSheetSpec {
  uint32_t imageWidth = 2400;
  uint32_t imageHeight = 3200;
  double paperWidth = 2000;  // pixels
  double paperLength = 2800;
  double degrees = 0;  // clockwise on the image (y down)
  double centreX = 1200;
  double centreY = 1600;
  uint8_t backing = 20;  // +- backingNoise
  uint8_t backingNoise = 8;
  uint8_t paper = 235;
  uint8_t mark = 30;  // the edge marks' level
  bool edgeMarks = true;
  bool colour = false;
  uint32_t resolution = 300;
  // A carrier sheet of this size and level (0 x 0: none) about the same
  // centre and angle; the paper then lies inside it, its centre moved by
  // (paperOffsetX, paperOffsetY) in the carrier's own axes.
  double carrierWidth = 0;
  double carrierLength = 0;
  uint8_t carrier = 150;
  double paperOffsetX = 0;
  double paperOffsetY = 0;
  uint32_t seed = 1;
};

struct SlantedSheet {
  SheetImage image;
  SheetPoint leftTop, rightTop, leftBottom, rightBottom;  // the paper's, continuous pixel coordinates
};

SlantedSheet MakeSlantedSheet(const SlantedSheetSpec& spec);

// A smaller sheet for quick tests: 1000 x 1400 pixels of paper in an image
// of 1200 x 1600, about its middle.
SlantedSheetSpec SmallSlantedSheetSpec(double degrees, bool colour = false);

}  // namespace scansim
