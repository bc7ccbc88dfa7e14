// The light curve applied to a white shading line.
#include "calibration/LightCurveApply.h"

#include <algorithm>
#include <cstring>

#include "calibration/SensorAdjustFormulas.h"
#include "foundation/log/LogFile.h"

namespace vyrcal {

namespace {

// Corrects a white line in place with the first curve that fits. ApplyLightCurve tries the records
// in order through LightCurveFits, then picks which curve colour goes with which line colour and
// runs CorrectColour for each. That helper pairs the white and black samples at one place with a
// curve value and hands them to LightCurveCorrected. SampleAt and CurveValue check the bounds, so
// a short line or curve ends the pass early.
constexpr uint32_t kPlaneOrder = 1;

// One 16-bit sample of a line by colour and pixel, or null past its data.
uint8_t* SampleAt(const VYRIMAGEINFO& line, uint32_t colour, uint64_t pixel) {
  if (line.lpData == nullptr || line.lSync < 0) return nullptr;
  uint64_t offset = 0;
  if (line.lSpp == 3 && line.lRGBOrder == LINE_ORDER) {
    // In line order each colour has its own lSync bytes: with lSync 600, pixel 2 of colour 1
    // starts at byte 604.
    offset = uint64_t{colour} * static_cast<uint64_t>(line.lSync) + 2 * pixel;
  } else if (line.lSpp == 3) {
    offset = 2 * (3 * pixel + colour);
  } else {
    offset = 2 * pixel;
  }
  return offset + 2 <= line.ullDataSize ? line.lpData + offset : nullptr;
}

// The curve's value of a colour at a position, false past its values.
bool CurveValue(CLightCurve& curve, uint32_t colour, uint32_t position, bool byPosition, uint32_t& value) {
  const uint64_t width = curve.m_Header.dwWidth;
  uint64_t index = position;
  // Without byPosition the index follows the curve's own order: with dwWidth 100, colour 1 at
  // position 5 is value 105 in planes, 16 in triples.
  if (!byPosition) index = curve.m_Header.wOrder == kPlaneOrder ? colour * width + position : 3ull * position + colour;
  if (index >= curve.GetCount()) return false;
  value = *curve.GetPointer(static_cast<uint32_t>(index));
  return true;
}

void CorrectColour(CLightCurve& curve, const VYRIMAGEINFO& black, VYRIMAGEINFO& white, uint32_t lineColour,
                   uint32_t curveColour, bool byPosition, uint64_t pixels) {
  for (uint64_t j = 0; j < pixels; ++j) {
    uint8_t* w = SampleAt(white, lineColour, j);
    const uint8_t* b = SampleAt(black, lineColour, j);
    uint32_t value = 0;
    // Offsets and curve indexes grow with j, so the first one out of bounds ends this colour.
    if (w == nullptr || b == nullptr || !CurveValue(curve, curveColour, static_cast<uint32_t>(j), byPosition, value))
      return;
    uint16_t ws, bs;
    std::memcpy(&ws, w, 2);
    std::memcpy(&bs, b, 2);
    const uint16_t corrected = LightCurveCorrected(ws, bs, value, curve.m_Header.dwDivisor);
    std::memcpy(w, &corrected, 2);
  }
}

}  // namespace

bool LightCurveFits(const tagLCAINFOHEADER& curve, const VYRIMAGEINFO& white, uint32_t side, uint32_t dropOut,
                    uint32_t emphasis) {
  if (curve.wSide != side) return false;
  const uint32_t spp = static_cast<uint32_t>(white.lSpp);
  bool mode = false;
  // Drop-out is decided first: emphasis and the curve's own dDropout and dEmphasis then play no
  // part.
  if (dropOut != 0) {
    mode = curve.wSpp == 3 && spp == 1;
  } else if (emphasis != 0) {
    mode = curve.wSpp == spp && curve.dEmphasis != 0;
  } else {
    mode = curve.wSpp == spp && curve.dDropout == 0 && curve.dEmphasis == 0;
  }
  return mode && static_cast<int32_t>(curve.wResolution) == white.lXResolution && (curve.dwFlags & 1u) != 0;
}

bool ApplyLightCurve(CLightCurveAdjustData& curves, const VYRIMAGEINFO& black, VYRIMAGEINFO& white, uint32_t side,
                     uint32_t dropOut, uint32_t emphasis) {
  for (uint32_t i = 0; i < curves.GetCount(); ++i) {
    CLightCurve& curve = const_cast<CLightCurve&>(*curves.GetCurve(i));
    const tagLCAINFOHEADER& header = curve.m_Header;
    CLogFile::Printf("m_pCurve[i] wSide=%d wSpp=%d dDropout=%d dEmphasis=%d", header.wSide, header.wSpp,
                     header.dDropout, header.dEmphasis);
    if (!LightCurveFits(header, white, side, dropOut, emphasis)) continue;
    const uint64_t pixels = std::min<uint64_t>(header.dwWidth, white.lWidth > 0 ? white.lWidth : 0);
    if (white.lSpp == 3) {
      for (uint32_t c = 0; c < 3; ++c) CorrectColour(curve, black, white, c, c, false, pixels);
    } else if (dropOut == 0) {
      CorrectColour(curve, black, white, 0, 0, true, pixels);
    } else {
      // A fitting drop-out line has one sample per pixel and a three-colour curve, so dropOut
      // picks the curve's colour while the line's stays 0.
      const uint32_t colour = dropOut == 1 ? 0 : dropOut == 2 ? 1 : 2;
      CorrectColour(curve, black, white, 0, colour, false, pixels);
    }
    return true;
  }
  return false;
}

}  // namespace vyrcal
