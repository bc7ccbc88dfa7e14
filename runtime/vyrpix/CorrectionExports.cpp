// The entry points of the sheet corrections: each
// runs its operation through RunEntry (no exception crosses, the last code
// is kept) and answers in the convention of VyrPixApi.h. Which of them a
// build exports is VYRPIX_EXPORTED_CORRECTIONS (all, unless a test build
// says otherwise).
#define VYR_PIX_IMPLEMENTATION
#include "runtime/vyrpix/VyrPixApi.h"

#include "runtime/vyrpix/CorrectionOperations.h"
#include "runtime/vyrpix/PixEntry.h"

#define VYRPIX_EXPORTS_COLOR_GAP 0x01         // ColorGapCorrect, ReleaseColorGapHandle
#ifndef VYRPIX_EXPORTED_CORRECTIONS
#define VYRPIX_EXPORTED_CORRECTIONS 0x01
#endif

#if VYRPIX_EXPORTED_CORRECTIONS & VYRPIX_EXPORTS_COLOR_GAP
VYR_PIX_API uint32_t ColorGapCorrect(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                     VYRPIXCOLORGAP* record) {
  return vyrpix::RunEntry("ColorGapCorrect", source, record, sizeof(*record),
                          [&] { return vyrpix::ColorGapCorrectOperation(destination, source, record); });
}

VYR_PIX_API uint32_t ReleaseColorGapHandle(VYRPIXCOLORGAP* record) {
  return vyrpix::RunEntry("ReleaseColorGapHandle", nullptr, record, sizeof(*record),
                          [&] { return vyrpix::ReleaseColorGapHandleOperation(record); });
}
#endif
