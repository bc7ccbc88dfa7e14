// The entry points of the punch-hole library: each runs its operation
// through RunEntry (no exception crosses). Which of them a build exports is
// PUNCHFIX_EXPORTED (all, unless a test build says otherwise).
#define VYR_PUNCHFIX_IMPLEMENTATION
#include "runtime/punchfix/PunchfixApi.h"

#include "runtime/punchfix/PunchEntry.h"
#include "runtime/punchfix/PunchOperations.h"

// Six thin C entry points, each compiled in only when its bit is set in the export mask, hand
// their arguments to the matching operation through RunEntry. The digit in an entry's name decides
// the handle table: 1 for one-sided, 2 for two-sided detection. Detection passes on the caller's
// output pointer, while deletion and closing pass the address of their own parameter.
#define PUNCHFIX_EXPORTS_DETECT1 0x01
#define PUNCHFIX_EXPORTS_DELETE1 0x02
#define PUNCHFIX_EXPORTS_CLOSE1 0x04
#define PUNCHFIX_EXPORTS_DETECT2 0x08
#define PUNCHFIX_EXPORTS_DELETE2 0x10
#define PUNCHFIX_EXPORTS_CLOSE2 0x20
#ifndef PUNCHFIX_EXPORTED
// All six bits together; a build that sets 0x09 instead gets only the two detections.
#define PUNCHFIX_EXPORTED 0x3F
#endif

using punchfix::HoleKind;

#if PUNCHFIX_EXPORTED & PUNCHFIX_EXPORTS_DETECT1
VYR_PUNCHFIX_API int32_t ImgDeleteHole1_detect(const PUNCHFIXIMAGE* image, const void* reserved,
                                               const PUNCHFIXSIMPLEX* parameters, uint64_t* handle) {
  (void)reserved;
  // Capturing by reference is sound because RunEntry runs the lambda before it returns, while the
  // parameters still exist.
  return punchfix::RunEntry("ImgDeleteHole1_detect", handle,
                            [&] { return punchfix::DetectSimplexOperation(image, parameters, handle); });
}
#endif

#if PUNCHFIX_EXPORTED & PUNCHFIX_EXPORTS_DETECT2
VYR_PUNCHFIX_API int32_t ImgDeleteHole2_detect(const PUNCHFIXIMAGE* first, const void* reserved,
                                               const PUNCHFIXIMAGE* second, const PUNCHFIXDUPLEX* parameters,
                                               uint64_t* handle) {
  (void)reserved;
  // A null handle is passed on as it is; the operation answers PUNCHFIX_E_NULL for it.
  return punchfix::RunEntry("ImgDeleteHole2_detect", handle,
                            [&] { return punchfix::DetectDuplexOperation(first, second, parameters, handle); });
}
#endif

#if PUNCHFIX_EXPORTED & PUNCHFIX_EXPORTS_DELETE1
VYR_PUNCHFIX_API int32_t ImgDeleteHole1_delete(PUNCHFIXIMAGE* image, uint64_t handle) {
  // The handle arrives by value, so its address is never null and RunEntry sees the same number
  // before and after the operation.
  return punchfix::RunEntry("ImgDeleteHole1_delete", &handle,
                            [&] { return punchfix::DeleteOperation(HoleKind::Simplex, image, handle); });
}
#endif

#if PUNCHFIX_EXPORTED & PUNCHFIX_EXPORTS_DELETE2
VYR_PUNCHFIX_API int32_t ImgDeleteHole2_delete(PUNCHFIXIMAGE* image, uint64_t handle) {
  // The kind is fixed here, so a handle from one-sided detection is looked up among the two-sided
  // ones and refused.
  return punchfix::RunEntry("ImgDeleteHole2_delete", &handle,
                            [&] { return punchfix::DeleteOperation(HoleKind::Duplex, image, handle); });
}
#endif

#if PUNCHFIX_EXPORTED & PUNCHFIX_EXPORTS_CLOSE1
VYR_PUNCHFIX_API int32_t ImgDeleteHole1_close(uint64_t handle) {
  // Closing needs no image, so a handle can be released whether or not anything was deleted with
  // it.
  return punchfix::RunEntry("ImgDeleteHole1_close", &handle,
                            [&] { return punchfix::CloseOperation(HoleKind::Simplex, handle); });
}
#endif

#if PUNCHFIX_EXPORTED & PUNCHFIX_EXPORTS_CLOSE2
VYR_PUNCHFIX_API int32_t ImgDeleteHole2_close(uint64_t handle) {
  // Closes in the two-sided table only; one-sided handles have to go through their own close.
  return punchfix::RunEntry("ImgDeleteHole2_close", &handle,
                            [&] { return punchfix::CloseOperation(HoleKind::Duplex, handle); });
}
#endif
