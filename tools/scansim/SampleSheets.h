// The sample sheets the simulator scans: page images of a known content, so
// that what a host receives can be compared with what was "on the paper".
//
// Each sheet is generated, not read from a file, and is the same on every
// run: a text-like page (dark strokes in lines on white), a photo-like
// colour gradient, and a blank page (white with a faint grain the blank-page
// detection must tolerate). Gray sheets have one 8-bit sample per pixel,
// colour sheets three (red, green, blue) side by side.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scansim {

// The last six are the detection sheets of DetectionSheets.h.
enum class SheetKind { Text, Photo, Blank, PaperOnBacking, GlyphText, Stamps, Fringes, ShowThrough, Shadow };

struct SheetImage {
  uint32_t width = 0;   // pixels
  uint32_t height = 0;  // lines
  uint32_t samplesPerPixel = 1;
  uint32_t resolution = 0;      // dpi, both directions
  std::vector<uint8_t> pixels;  // width x samplesPerPixel bytes per line, no padding

  uint32_t BytesPerLine() const { return width * samplesPerPixel; }
  const uint8_t* Line(uint32_t y) const { return pixels.data() + uint64_t{y} * BytesPerLine(); }
};

// A sheet of `widthMm` x `heightMm` at `resolution` dpi; `colour` gives
// three samples per pixel. `seed` varies the text's strokes and the grain.
// Any size is made, down to a sheet of no pixel: where the margins leave
// no room for a line of text, a text sheet is paper alone.
SheetImage MakeSheet(SheetKind kind, double widthMm, double heightMm, uint32_t resolution, bool colour,
                     uint32_t seed = 1);
// An A4 sheet (210 x 297 mm).
SheetImage MakeA4Sheet(SheetKind kind, uint32_t resolution, bool colour, uint32_t seed = 1);

// A printed halftone: ink dots (0) on paper (255) in a screen of
// `linesPerInch` turned by `angleDegrees`, each dot as large as a tone of
// `level` needs (0 full ink, 255 bare paper); a pixel on a dot's edge
// takes the share of paper it sees. At a scanner's resolution
// the screen lies above what a reduced page can hold, so a plain box
// reduction folds it into moire; colour sheets carry the same dots in
// every sample.
SheetImage MakeHalftoneSheet(uint32_t width, uint32_t height, uint32_t resolution, double linesPerInch,
                             double angleDegrees, uint8_t level, bool colour = false);

// The sheet as the host asks a binary window to receive it: 1 bit per
// pixel, black (1) where the gray (or the colour's mean) is below
// `threshold`, lines padded to whole bytes, most significant bit first.
std::vector<uint8_t> BinarizeSheet(const SheetImage& sheet, uint8_t threshold = 128);

// The sheets of a batch of `count`: text, photo and blank in turn, each
// with its own seed.
std::vector<SheetKind> BatchOfSheets(uint32_t count);
std::string SheetName(SheetKind kind);

}  // namespace scansim
