// Sample sheets for the sheet corrections, each known to the pixel:
//
//   punched pages   marks the backing shows through where a sheet is
//                   punched: discs of a filing punch, and the shapes that
//                   are no holes (a large disc, a square, a ring like a
//                   letter o), drawn with the soft rim a scanner sees;
//   bowed pages     paper on a backing whose top and bottom edges and text
//                   lines sink towards the middle column, as a thick book
//                   or a curled sheet comes out, with the sheet-free
//                   reference of the same backing;
//   shifted planes  gray bars across a colour sheet as a sensor reads them
//                   whose red, green and blue lines lie apart along the
//                   paper path.
//
// Every sheet is seeded where it has anything random and is the same on
// every platform.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/scansim/DetectionSheets.h"

namespace scansim {

// ---------------------------------------------------------------- punched pages

enum class MarkShape { Disc, Square, Ring };

struct PunchMark {
  double xMm = 0;  // centre, from the sheet's left and top edges
  double yMm = 0;
  double sizeMm = 6;  // across
  MarkShape shape = MarkShape::Disc;
};

// The backing seen through a hole.
constexpr uint8_t kHoleLevel = 24;

// Draws the marks in `level`; each edge pixel takes the share of it the
// mark covers, so the rim is soft as a scanner sees it. A ring's stroke is
// a sixth of its size, a letter o's.
void DrawPunchMarks(SheetImage& sheet, const std::vector<PunchMark>& marks, uint8_t level = kHoleLevel);
// The three 6 mm discs of a filing punch, `fromEdgeMm` from the left edge
// (their centres), 80 mm apart about the middle of the sheet.
std::vector<PunchMark> FilingHoles(const SheetImage& sheet, double fromEdgeMm = 12);
// Where the other side of the sheet, turned over left to right, has the mark.
PunchMark MirroredMark(const PunchMark& mark, const SheetImage& sheet);
// Paper with a seeded grain of +-2 levels, as the paper of a scan has.
void AddPaperGrain(SheetImage& sheet, uint32_t seed);

// ---------------------------------------------------------------- bowed pages

struct BowedPage {
  uint32_t width = 800;
  uint32_t height = 1000;
  uint32_t resolution = 300;
  bool colour = false;
  uint32_t paperLeft = 60;  // the paper's columns [left, right)
  uint32_t paperRight = 740;
  uint32_t paperTop = 80;  // the flat paper's lines [top, top + length)
  uint32_t paperLength = 800;
  double topBow = 20;  // pixels the edge sinks at the paper's middle column
  double bottomBow = 20;
  uint32_t glyphHeight = 24;
  uint32_t seed = 1;
  uint8_t backing = 16;  // at the middle column
  uint8_t falloff = 8;   // the backing is darker by this much at the sheet's ends
  uint8_t paper = 235;
};

// How far the edge of `bow` sinks at column x: `bow` at the paper's middle,
// 0 at its ends, a parabola between.
double BowAt(const BowedPage& page, double bow, uint32_t x);
// The sheet: a flat page of glyph text mapped column by column onto the
// bowed edges (a paper line at fraction f of the flat length lies at
// fraction f between the column's bowed top and bottom).
SheetImage MakeBowedSheet(const BowedPage& page);
// The backing of the page with no sheet on it, `lines` lines.
SheetImage MakeBackingReference(const BowedPage& page, uint32_t lines);

// ---------------------------------------------------------------- shifted planes

// Gray bars across a colour sheet, every `period` lines a bar of dark gray
// (30 at the left to 90 at the right) on light gray (220) `period` / 2
// lines high, the first a quarter period down (so the sheet begins and,
// when its height is a whole number of periods, ends on light gray), each
// edge a ramp of one line between two half lines. Plane c
// of line y holds the bars at y + lead64[c] / 64: the sensor line of that
// colour reads ahead of the line the image records. With leads of whole or
// half lines every sample falls on the ramps' straight parts, so a linear
// correction restores the bars exactly.
SheetImage MakeShiftedPlanesSheet(uint32_t width, uint32_t height, uint32_t resolution, const int32_t lead64[3],
                                  uint32_t period = 40);

}  // namespace scansim
