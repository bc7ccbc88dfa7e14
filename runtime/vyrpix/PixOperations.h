// The operations behind the entry points, each answering a code (VYRPIX_OK
// for success). The entry points (VyrPixExports.cpp) turn them into the
// conventions of VyrPixApi.h.
#pragma once

#include <cstdint>

#include "runtime/support/RasterView.h"
#include "runtime/vyrpix/BandStream.h"
#include "runtime/vyrpix/VyrPixApi.h"

namespace vyrpix {

// Gathers the operations that the entry points call and the inline helpers they share for refusing
// bad arguments. A check of a record or an image yields a fault, CodeOf turns it into a code, and
// CheckCall and CheckCopyCall chain such checks, stopping at the first refusal. On success they
// leave RasterViews through which the operation reads and writes the pixels. An operation should
// go on to the pixels only after VYRPIX_OK, since a refused check may leave a view unfilled.
uint32_t DetectWidthOperation(const VYRPIXIMAGEINFO* image, VYRPIXDETECTWIDTH* record);
uint32_t DetectColorModeOperation(const VYRPIXIMAGEINFO* image, VYRPIXCOLORMODE* record);
uint32_t IsColorImageOperation(const VYRPIXIMAGEINFO* image, VYRPIXCOLORORGRAY* record);
uint32_t DetectResolutionOperation(const VYRPIXIMAGEINFO* image, VYRPIXRESOLUTION* record);
uint32_t EraseBackPageOperation(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                VYRPIXERASEBACKPAGE* record);
// Works in place, and each corrected line feeds the reference of the lines after it, so the result
// depends on the direction of the walk. A start line at or past the image height answers VYRPIX_OK
// and changes nothing; a threshold of 0 selects the default one.
uint32_t RemoveShadowOperation(VYRPIXIMAGEINFO* image, VYRPIXREMOVESHADOW* record);
uint32_t ColorSaturationOperation(const VYRPIXIMAGEINFO* image, VYRPIXCOLORSATURATION* record);
uint32_t GetGammaDataOperation(uint8_t* table, uint32_t length, uint32_t bpp, uint32_t kind, int32_t brightness,
                               int32_t level);
uint32_t GammaFuncExOperation(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                              const VYRPIXGAMMATABLE* record);
// The mode in the record decides what is needed: init and release look at the record alone, while
// the band and page modes need both images and the states made by init. A successful conversion
// overwrites the destination's lHeight with the number of lines written.
uint32_t ReduceMoireOperation(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                              VYRPIXREDUCEMOIRE* record);
// The release entry of one of the moire conversion's four states.
enum class MoireState { MaskFilterH, MaskFilterV, ResolutionConvertH, ResolutionConvertV };
// Frees one state and leaves the other three. The record must be in release mode, and a state
// already released answers VYRPIX_OK. A conversion needs all four, so after this call the record
// needs a new init.
uint32_t ReleaseMoireStateOperation(MoireState which, VYRPIXREDUCEMOIRE* record);
uint32_t BinalizeOperation(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source, VYRPIXBINALIZE* record);
uint32_t CreateBinalizeHandleOperation(VYRPIXBINALIZE* record);
uint32_t ReleaseBinalizeHandleOperation(VYRPIXBINALIZE* record);
uint32_t EdgeOperation(band::Pass pass, VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                       VYRPIXEDGE* record);
uint32_t CreateEdgeHandleOperation(VYRPIXEDGE* record);
uint32_t ReleaseEdgeHandleOperation(VYRPIXEDGE* record);
uint32_t BinFilterOperation(band::Pass pass, VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                            VYRPIXBINFILTER* record);
uint32_t ReleaseBinFilterHandleOperation(VYRPIXBINFILTER* record);
uint32_t EraseDotOperation(band::Pass pass, VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                           VYRPIXERASEDOT* record, int32_t* lines);
uint32_t ReleaseEraseDotHandleOperation(VYRPIXERASEDOT* record);
uint32_t CountEdgeOperation(const VYRPIXIMAGEINFO* image, COUNT_EDGE_INFO* record);
uint32_t IsBlankPageOperation(const VYRPIXIMAGEINFO* image, VYRPIXBLANKPAGE* record);
uint32_t DetectPatchCodeOperation(const VYRPIXIMAGEINFO* image, VYRPIXPATCHCODE* record);
uint32_t PatchSearchAreaOperation(const VYRPIXIMAGEINFO* image, VYRPIXPATCHCODE* record);
uint32_t DetectOutlineOperation(const VYRPIXIMAGEINFO* image, VYRPIXOUTLINE* outline);
uint32_t ImageMaskOperation(VYRPIXIMAGEINFO* image, const VYRPIXOUTLINE* outline);
uint32_t ReleaseOutlineOperation(VYRPIXOUTLINE* outline);
uint32_t AbcFilterOperation(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source, VYRPIXABCFILTER* record);

// The codes of the shared checks.
inline uint32_t CodeOf(vyrrt::RasterFault fault) {
  switch (fault) {
    case vyrrt::RasterFault::None:
      return VYRPIX_OK;
    case vyrrt::RasterFault::Null:
      return VYRPIX_E_NULL;
    case vyrrt::RasterFault::RecordSize:
      return VYRPIX_E_RECORD_SIZE;
    case vyrrt::RasterFault::Geometry:
      return VYRPIX_E_GEOMETRY;
    case vyrrt::RasterFault::Format:
      return VYRPIX_E_FORMAT;
  }
  // Reached only by a value that is none of the enumerators above. Without a default label,
  // compilers can still warn when a new fault is left out of the switch.
  return VYRPIX_E_INTERNAL;
}

inline uint32_t CodeOf(vyrrt::RecordFault fault) {
  switch (fault) {
    case vyrrt::RecordFault::None:
      return VYRPIX_OK;
    case vyrrt::RecordFault::Null:
      return VYRPIX_E_NULL;
    case vyrrt::RecordFault::Size:
      return VYRPIX_E_RECORD_SIZE;
  }
  return VYRPIX_E_INTERNAL;
}

// The record and the image both pass their checks (record first).
template <class Record>
uint32_t CheckCall(const Record* record, const VYRPIXIMAGEINFO* image, vyrrt::RasterFormats served,
                   vyrrt::RasterView& view) {
  // The image is not looked at when the record is refused, so a call with both wrong answers the
  // record's code and leaves the view as it was.
  const uint32_t code = CodeOf(vyrrt::CheckRecord(record));
  return code != VYRPIX_OK ? code : CodeOf(vyrrt::ReadRaster(image, served, view));
}

// The record, a source and a destination of the same geometry all pass
// their checks (record first, then the source).
template <class Record>
uint32_t CheckCopyCall(const Record* record, const VYRPIXIMAGEINFO* source, const VYRPIXIMAGEINFO* destination,
                       vyrrt::RasterView& from, vyrrt::RasterView& to) {
  // An empty RasterFormats asks for the default set of formats, for the source here and for the
  // destination below.
  if (const uint32_t code = CheckCall(record, source, vyrrt::RasterFormats{}, from); code != VYRPIX_OK) return code;
  if (const uint32_t code = CodeOf(vyrrt::ReadRaster(destination, vyrrt::RasterFormats{}, to)); code != VYRPIX_OK) {
    return code;
  }
  // Compared last, because both views must be filled first.
  return to.SameGeometry(from) ? VYRPIX_OK : VYRPIX_E_GEOMETRY;
}

// The brightness of a pixel of one or three samples: gray as it is, colour
// weighted 77 : 150 : 29 (the eye's weights in 8 bits).
inline uint32_t LevelOf(const uint8_t* pixel, uint32_t channels) {
  // The weights add up to 256, so the shift by 8 keeps the range: white gives 255 * 256 >> 8 =
  // 255, and (255, 0, 0) gives 19635 >> 8 = 76, rounded down. Any channel count but 1 reads three
  // bytes.
  return channels == 1 ? pixel[0] : (77u * pixel[0] + 150u * pixel[1] + 29u * pixel[2]) >> 8;
}

}  // namespace vyrpix
