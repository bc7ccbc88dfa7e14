// The user's own page images as sheets of a batch: read from PNG, JPEG and
// PNM files (stb_image, both builds) and TIFF files (libtiff, the native
// build), brought to the scanner's resolution and laid on its backing.
//
// Served are the forms a scanner's paper holds: 1-bit (as 0 and 255), 8-bit
// gray and 24-bit colour. Everything else (16-bit samples, palettes, alpha
// channels, a file cut short) is refused with the reason, before anything
// is scanned, so a batch never stops halfway for a file it could have
// refused at the start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/scansim/SampleSheets.h"

namespace vyrhost {

// An image as its file holds it: gray (1 sample a pixel) or RGB (3), lines
// without padding, and the resolution the file states (0 when it states
// none).
struct PageImage {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t samplesPerPixel = 1;
  uint32_t xResolution = 0;  // dpi
  uint32_t yResolution = 0;
  std::vector<uint8_t> pixels;
};

// Reads an image file. False with `error` naming the file and the reason
// ("page.png: a palette image; ...") when it cannot be read or is not of a
// served form.
bool ReadPageImage(const std::string& path, PageImage& image, std::string& error);

// The files a --sheet argument names: the file itself, or the image files
// of a folder (by extension: png, jpg, jpeg, pnm, pgm, ppm, tif, tiff) in
// the order of their names. False with `error` when the path names
// neither or the folder holds no image.
bool SheetFilesOf(const std::string& path, std::vector<std::string>& files, std::string& error);

// The image's size in millimetres, at its own resolution or, where the
// file states none, at `fallbackDpi`.
double ImageWidthMm(const PageImage& image, uint32_t fallbackDpi);
double ImageHeightMm(const PageImage& image, uint32_t fallbackDpi);

// The image at `dpi` in both directions (each scanned pixel the mean of
// the image pixels its cell covers, the nearest one where it covers none),
// in gray or colour (gray from colour by the luminance weights the sample
// sheets use, colour from gray by repeating it), laid at the top left of a
// sheet of `width` x `height` pixels of the scanner's backing and cut to
// it. `fallbackDpi` stands for a resolution the file does not state.
scansim::SheetImage SheetOfImage(const PageImage& image, uint32_t fallbackDpi, uint32_t dpi, bool colour,
                                 uint32_t width, uint32_t height);

// The level of the scanner's backing, where no paper lies: the level the
// simulator's sheets have beyond the paper.
constexpr uint8_t kBackingLevel = 240;

}  // namespace vyrhost
