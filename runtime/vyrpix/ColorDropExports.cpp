// The entry points of colour drop-out and emphasis: each runs its operation
// through RunEntry (no exception crosses, the last code is kept) and
// answers in the convention of VyrPixApi.h. Which of them a build exports
// is VYRPIX_EXPORTED_COLOR_DROP (all, unless a test build says otherwise).
#define VYR_PIX_IMPLEMENTATION
#include "runtime/vyrpix/VyrPixApi.h"

#include "runtime/vyrpix/ColorDropOperations.h"
#include "runtime/vyrpix/PixEntry.h"

#define VYRPIX_EXPORTS_FULL_COLOR_DROP 0x01  // the four full-colour drop entries
#define VYRPIX_EXPORTS_CUSTOM_COLOR 0x02     // the three custom-colour entries
#ifndef VYRPIX_EXPORTED_COLOR_DROP
#define VYRPIX_EXPORTED_COLOR_DROP 0x03
#endif

#if VYRPIX_EXPORTED_COLOR_DROP & VYRPIX_EXPORTS_FULL_COLOR_DROP
VYR_PIX_API uint64_t CreateFullColorDropHandle() {
  uint64_t handle = 0;
  vyrpix::RunEntry("CreateFullColorDropHandle", nullptr, nullptr, 0,
                   [&] { return vyrpix::CreateFullColorDropHandleOperation(handle); });
  return handle;
}

VYR_PIX_API uint32_t SetFullColorDropInfo(VYRPIXFULLCOLORDROP* record) {
  return vyrpix::RunEntry("SetFullColorDropInfo", nullptr, record, sizeof(*record),
                          [&] { return vyrpix::SetFullColorDropInfoOperation(record); });
}

VYR_PIX_API uint32_t FullColorDropFilterImage(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                              VYRPIXFULLCOLORDROP* record) {
  return vyrpix::RunEntry("FullColorDropFilterImage", source, record, sizeof(*record),
                          [&] { return vyrpix::FullColorDropOperation(destination, source, record); });
}

VYR_PIX_API uint32_t ReleaseFullColorDropHandle(VYRPIXFULLCOLORDROP* record) {
  return vyrpix::RunEntry("ReleaseFullColorDropHandle", nullptr, record, sizeof(*record),
                          [&] { return vyrpix::ReleaseFullColorDropHandleOperation(record); });
}
#endif

#if VYRPIX_EXPORTED_COLOR_DROP & VYRPIX_EXPORTS_CUSTOM_COLOR
VYR_PIX_API uint32_t CreateCustomColorHandle(VYRPIXCUSTOMCOLOR* record) {
  return vyrpix::RunEntry("CreateCustomColorHandle", nullptr, record, sizeof(*record),
                          [&] { return vyrpix::CreateCustomColorHandleOperation(record); });
}

VYR_PIX_API uint32_t CustomColorProcess(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                        VYRPIXCUSTOMCOLOR* record) {
  return vyrpix::RunEntry("CustomColorProcess", source, record, sizeof(*record),
                          [&] { return vyrpix::CustomColorOperation(destination, source, record); });
}

VYR_PIX_API uint32_t ReleaseCustomColorHandle(VYRPIXCUSTOMCOLOR* record) {
  return vyrpix::RunEntry("ReleaseCustomColorHandle", nullptr, record, sizeof(*record),
                          [&] { return vyrpix::ReleaseCustomColorHandleOperation(record); });
}
#endif
