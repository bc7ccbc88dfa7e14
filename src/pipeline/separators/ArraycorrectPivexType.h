// The one-side sensor-array correction of the scanner family: reorders
// every raw line of a single-side image into image order, in place of the
// image (ArrayCollect).
//
// 8 bits: each line is decoded in place (through a scratch line); the
// record stays as it is.
// 12 bits: the packed samples become 16-bit samples; the new image is as
// wide as the pixels the reorder writes per line (three segments less the
// dummy pixels), its lines twice that in bytes. A compressed image, another
// depth, or a new image that cannot be made leaves the image as it was.
// Cost: one pass per line, one work buffer per image.
#pragma once

#include <cstdint>

#include "pipeline/separators/SeparatorPivexType.h"

class CVyrImageRaster;

class CArraycorrectPivexType : public CSeparatorPivexType {
 public:
  // The one-side 8-bit decoders: the raw line of `width` samples at `dpi`
  // into `out`. Each answers the bytes it wrote.
  virtual uint32_t DecodeSimplexLineLayout0(sensorlines::RawLine raw, sensorlines::OutputLine out, uint32_t width,
                                            uint32_t dpi);
  virtual uint32_t DecodeSimplexLineLayout12(sensorlines::RawLine raw, sensorlines::OutputLine out, uint32_t width,
                                             uint32_t dpi);

  // True when the image was reordered; false leaves it as it was.
  bool ArrayCollect(CVyrImageRaster& image);

  // The one-side 12-bit ranges of a layout for a raw line of `width`
  // samples; false when the layout has none at `dpi`.
  static bool Simplex12Ranges(uint32_t layout, uint32_t width, uint32_t dpi, sensorlines::SideSegments& ranges);

 private:
  static uint32_t DecodeSimplex(uint32_t layout, sensorlines::RawLine raw, sensorlines::OutputLine out, uint32_t dpi);
  bool ArrayCollect8(CVyrImageRaster& image, uint32_t layout);
  bool ArrayCollect12(CVyrImageRaster& image, uint32_t layout);
};

// Decodes as its base, then mirrors the line: width less the dummy pixels,
// which is the whole decoded line, and never more than was written.
class CArraycorrectStrandelType : public CArraycorrectPivexType {
 public:
  uint32_t DecodeSimplexLineLayout0(sensorlines::RawLine raw, sensorlines::OutputLine out, uint32_t width,
                                    uint32_t dpi) override;
  uint32_t DecodeSimplexLineLayout12(sensorlines::RawLine raw, sensorlines::OutputLine out, uint32_t width,
                                     uint32_t dpi) override;

 private:
  static void Mirror(sensorlines::OutputLine out, uint32_t written, uint32_t width, uint32_t dpi);
};
