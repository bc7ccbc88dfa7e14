// The entry points of the sheet corrections (colour gap and warp): each
// runs its operation through RunEntry (no exception crosses, the last code
// is kept) and answers in the convention of VyrPixApi.h. Which of them a
// build exports is VYRPIX_EXPORTED_CORRECTIONS (all, unless a test build
// says otherwise).
#define VYR_PIX_IMPLEMENTATION
#include "runtime/vyrpix/VyrPixApi.h"

#include "runtime/vyrpix/CorrectionOperations.h"
#include "runtime/vyrpix/PixEntry.h"

// Each group is one bit, tested with & by the #if blocks below, so groups combine freely: 0x05
// compiles the colour gap and contour entry points and leaves the other two groups out.
#define VYRPIX_EXPORTS_COLOR_GAP 0x01         // ColorGapCorrect, ReleaseColorGapHandle
#define VYRPIX_EXPORTS_WARP_GAMMA 0x02        // InitializeWarpGammaInfo, Create..., Release...ForWarpCorrection
#define VYRPIX_EXPORTS_WARP_CONTOUR 0x04      // InitializeWarpContourInfo, DetectContour, ReleaseWarpCorrectionHandle
#define VYRPIX_EXPORTS_WARP_CORRECT 0x08      // CorrectWarp
#ifndef VYRPIX_EXPORTED_CORRECTIONS
// The default is the four bits above or'ed together. A further group needs its bit added here as
// well, or a default build leaves it out.
#define VYRPIX_EXPORTED_CORRECTIONS 0x0F
#endif

namespace {

// Used by the warp entry points that answer 1 or 0. A mask such as 0x09 compiles no caller of this
// or of TextOf, hence maybe_unused on both.
[[maybe_unused]] uint32_t AsSuccessFlag(uint32_t code) { return code == VYRPIX_OK ? 1u : 0u; }

// Answers string literals, so the pointer stays valid after the call and is not to be freed. The
// wording fits DetectContour, its one caller, and the default covers codes without a text.
[[maybe_unused]] const char* TextOf(uint32_t code) {
  switch (code) {
    case VYRPIX_E_NULL:
      return "a null image or record, or an image without data";
    case VYRPIX_E_RECORD_SIZE:
      return "a record of the wrong size";
    case VYRPIX_E_GEOMETRY:
      return "an image of impossible geometry";
    case VYRPIX_E_FORMAT:
      return "an image layout the contour is not found on";
    case VYRPIX_E_PARAMETER:
      return "a contour setting out of range";
    case VYRPIX_E_MEMORY:
      return "out of memory";
    case VYRPIX_E_HANDLE:
      return "no warp gamma of this library";
    case VYRPIX_E_NO_CONTOUR:
      return "no paper edge found against the backing";
    default:
      return "contour detection failed";
  }
}

}  // namespace

#if VYRPIX_EXPORTED_CORRECTIONS & VYRPIX_EXPORTS_COLOR_GAP
VYR_PIX_API uint32_t ColorGapCorrect(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                     VYRPIXCOLORGAP* record) {
  // RunEntry receives the source and the record, while the destination reaches only the operation,
  // through the capture. sizeof does not evaluate its operand, so a null record is not
  // dereferenced here.
  return vyrpix::RunEntry("ColorGapCorrect", source, record, sizeof(*record),
                          [&] { return vyrpix::ColorGapCorrectOperation(destination, source, record); });
}

VYR_PIX_API uint32_t ReleaseColorGapHandle(VYRPIXCOLORGAP* record) {
  return vyrpix::RunEntry("ReleaseColorGapHandle", nullptr, record, sizeof(*record),
                          [&] { return vyrpix::ReleaseColorGapHandleOperation(record); });
}
#endif

#if VYRPIX_EXPORTED_CORRECTIONS & VYRPIX_EXPORTS_WARP_GAMMA
VYR_PIX_API uint32_t InitializeWarpGammaInfo(VYRPIXWARPGAMMA* record) {
  return AsSuccessFlag(vyrpix::RunEntry("InitializeWarpGammaInfo", nullptr, record, sizeof(*record),
                                        [&] { return vyrpix::InitializeWarpGammaOperation(record); }));
}

VYR_PIX_API uint64_t CreateGammaForWarpCorrection(const VYRPIXIMAGEINFO* reference, VYRPIXWARPGAMMA* record) {
  uint64_t gamma = 0;
  const uint32_t code = vyrpix::RunEntry("CreateGammaForWarpCorrection", reference, record, sizeof(*record),
                                         [&] { return vyrpix::CreateWarpGammaOperation(reference, record, gamma); });
  // The code decides, not the value of gamma: whatever the operation wrote before failing is not
  // handed out.
  return code == VYRPIX_OK ? gamma : 0;
}

VYR_PIX_API uint32_t ReleaseGammaForWarpCorrection(uint64_t gamma) {
  return AsSuccessFlag(vyrpix::RunEntry("ReleaseGammaForWarpCorrection", nullptr, nullptr, 0,
                                        [&] { return vyrpix::ReleaseWarpGammaOperation(gamma); }));
}
#endif

#if VYRPIX_EXPORTED_CORRECTIONS & VYRPIX_EXPORTS_WARP_CONTOUR
VYR_PIX_API uint32_t InitializeWarpContourInfo(VYRPIXWARPCONTOUR* record) {
  return AsSuccessFlag(vyrpix::RunEntry("InitializeWarpContourInfo", nullptr, record, sizeof(*record),
                                        [&] { return vyrpix::InitializeWarpContourOperation(record); }));
}

VYR_PIX_API uint64_t DetectContour(const VYRPIXIMAGEINFO* image, VYRPIXWARPCONTOUR* record, VYRPIXWARPERROR* error) {
  // A null error record is allowed and means no details are wanted. Otherwise the caller must set
  // cbSize before the call.
  const bool errorUsable = error != nullptr && error->cbSize == sizeof(VYRPIXWARPERROR);
  uint64_t contour = 0;
  const uint32_t code = vyrpix::RunEntry("DetectContour", image, record, sizeof(*record), [&] {
    // Checked inside the lambda so that this failure passes through RunEntry like the others. The
    // cast gives both returns the one type that lambda deduction requires.
    if (error != nullptr && !errorUsable) return static_cast<uint32_t>(VYRPIX_E_RECORD_SIZE);
    return vyrpix::DetectContourOperation(image, record, contour);
  });
  // Success leaves the error record untouched, so an earlier lCode may still stand in it; callers
  // go by the returned handle.
  if (code == VYRPIX_OK) return contour;
  // With a wrong cbSize nothing is written, since the record may be shorter than the fields set
  // here.
  if (errorUsable) {
    error->lCode = static_cast<int32_t>(code);
    error->lpText = TextOf(code);
  }
  return 0;
}

VYR_PIX_API uint32_t ReleaseWarpCorrectionHandle(uint64_t contour) {
  // The handle comes by value, so the caller's copy keeps its number after the release.
  return AsSuccessFlag(vyrpix::RunEntry("ReleaseWarpCorrectionHandle", nullptr, nullptr, 0,
                                        [&] { return vyrpix::ReleaseContourOperation(contour); }));
}
#endif

#if VYRPIX_EXPORTED_CORRECTIONS & VYRPIX_EXPORTS_WARP_CORRECT
VYR_PIX_API uint32_t CorrectWarp(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                 VYRPIXWARPCORRECT* record) {
  // Answers the code itself, as the colour gap entry points do, not the 1 or 0 of the other warp
  // calls.
  return vyrpix::RunEntry("CorrectWarp", source, record, sizeof(*record),
                          [&] { return vyrpix::CorrectWarpOperation(destination, source, record); });
}
#endif
