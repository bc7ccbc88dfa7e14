// The entry points of the image-processing library: each runs its
// operation through RunEntry (no exception crosses, the last code is kept)
// and answers in the convention of VyrPixApi.h. Which of them a build
// exports is VYRPIX_EXPORTED (all, unless a test build says otherwise).
#define VYR_PIX_IMPLEMENTATION
#include "runtime/vyrpix/VyrPixApi.h"

#include "runtime/vyrpix/PixEntry.h"
#include "runtime/vyrpix/PixOperations.h"

namespace {

// DetectWidth and EraseBackPage answer nonzero for success.
[[maybe_unused]] uint32_t AsSuccessFlag(uint32_t code) { return code == VYRPIX_OK ? 1u : 0u; }

}  // namespace

#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_LAST_ERROR
// Reads the kept code directly instead of going through RunEntry, so asking for it does not itself
// run as an operation. Callers of DetectWidth and EraseBackPage need it most, because those two
// reduce their code to 1 or 0 and the reason for a failure is not in their answer.
VYR_PIX_API uint32_t IpGetLastError() { return vyrpix::LastCode(); }
#endif

#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_DETECT_WIDTH
// The answer is a flag, not a code: VYRPIX_OK becomes 1 and every other code becomes 0. Callers
// must not compare it with VYRPIX_OK as they would the result of DetectColorMode.
VYR_PIX_API uint32_t DetectWidth(const VYRPIXIMAGEINFO* image, VYRPIXDETECTWIDTH* record) {
  // The conversion wraps RunEntry from outside, so RunEntry still deals in the real code and only
  // the caller sees the flag. sizeof(*record) is settled at compile time and never reads through
  // the pointer, so a null record reaches RunEntry unharmed; no pointer is tested here. The lambda
  // captures the parameters by reference, so it may only be called before this function returns.
  return AsSuccessFlag(vyrpix::RunEntry("DetectWidth", image, record, sizeof(*record),
                                        [&] { return vyrpix::DetectWidthOperation(image, record); }));
}
#endif

#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_DETECT_COLOR_MODE
VYR_PIX_API uint32_t DetectColorMode(const VYRPIXIMAGEINFO* image, VYRPIXCOLORMODE* record) {
  return vyrpix::RunEntry("DetectColorMode", image, record, sizeof(*record),
                          [&] { return vyrpix::DetectColorModeOperation(image, record); });
}
#endif

#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_IS_COLOR_IMAGE
// The return value is a status code, not a yes or no. A caller that tests it for nonzero learns
// about the call and not about the image; the finding has to be read from the record.
VYR_PIX_API uint32_t IsColorImage(const VYRPIXIMAGEINFO* image, VYRPIXCOLORORGRAY* record) {
  return vyrpix::RunEntry("IsColorImage", image, record, sizeof(*record),
                          [&] { return vyrpix::IsColorImageOperation(image, record); });
}
#endif

#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_DETECT_RESOLUTION
VYR_PIX_API uint32_t DetectResolution(const VYRPIXIMAGEINFO* image, VYRPIXRESOLUTION* record) {
  return vyrpix::RunEntry("DetectResolution", image, record, sizeof(*record),
                          [&] { return vyrpix::DetectResolutionOperation(image, record); });
}
#endif

#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_ERASE_BACK_PAGE
// The destination comes first and the source second, and the operation keeps that order. As with
// DetectWidth, the answer is 1 for VYRPIX_OK and 0 for any other code.
VYR_PIX_API uint32_t EraseBackPage(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                   VYRPIXERASEBACKPAGE* record) {
  // RunEntry is given the source only; the destination reaches the operation through the capture.
  return AsSuccessFlag(vyrpix::RunEntry("EraseBackPage", source, record, sizeof(*record),
                                        [&] { return vyrpix::EraseBackPageOperation(destination, source, record); }));
}
#endif

#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_REMOVE_SHADOW
// There is one image and it is not const: it serves as both input and output, so a caller who
// still needs the original pixels must copy them beforehand.
VYR_PIX_API uint32_t RemoveShadow(VYRPIXIMAGEINFO* image, VYRPIXREMOVESHADOW* record) {
  return vyrpix::RunEntry("RemoveShadow", image, record, sizeof(*record),
                          [&] { return vyrpix::RemoveShadowOperation(image, record); });
}
#endif

#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_COLOR_SATURATION
// Unlike RemoveShadow, this takes its image as const and has no destination, so the record is the
// argument through which it can answer.
VYR_PIX_API uint32_t ColorSaturation(const VYRPIXIMAGEINFO* image, VYRPIXCOLORSATURATION* record) {
  return vyrpix::RunEntry("ColorSaturation", image, record, sizeof(*record),
                          [&] { return vyrpix::ColorSaturationOperation(image, record); });
}
#endif

#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_GET_GAMMA_DATA
VYR_PIX_API uint32_t GetGammaData(uint8_t* table, uint32_t length, uint32_t bpp, uint32_t kind, int32_t brightness,
                                  int32_t level) {
  // This entry has neither image nor record, so RunEntry gets two nulls and a size of 0. The table
  // and its length are seen by the operation alone, which makes any check of the length against
  // the table its task.
  return vyrpix::RunEntry("GetGammaData", nullptr, nullptr, 0, [&] {
    return vyrpix::GetGammaDataOperation(table, length, bpp, kind, brightness, level);
  });
}
#endif

#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_GAMMA_FUNC_EX
VYR_PIX_API uint32_t GammaFuncEx(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                 const VYRPIXGAMMATABLE* record) {
  // The cast only fits the record to RunEntry's parameter type, while the operation still receives
  // it as const. The signature promises callers an unchanged table, so nothing behind RunEntry may
  // write through this pointer; if the caller's object is itself const, such a write is undefined
  // behaviour.
  return vyrpix::RunEntry("GammaFuncEx", destination, const_cast<VYRPIXGAMMATABLE*>(record), sizeof(*record),
                          [&] { return vyrpix::GammaFuncExOperation(destination, source, record); });
}
#endif

// The moire entries show the observer the destination: its record is what
// the caller sized for the call.
#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_REDUCE_MOIRE
VYR_PIX_API uint32_t ReduceMoire(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                 VYRPIXREDUCEMOIRE* record) {
  return vyrpix::RunEntry("ReduceMoire", destination, record, sizeof(*record),
                          [&] { return vyrpix::ReduceMoireOperation(destination, source, record); });
}
#endif

// Entry is used three ways: as the exported function's name, as the text passed to RunEntry, and
// as the member of vyrpix::MoireState to release. MaskFilterH thus yields the function
// MaskFilterH, the string "MaskFilterH" and MoireState::MaskFilterH, and renaming one means
// renaming all. The source parameter is unnamed because it is not used; it stays so that the
// signature matches ReduceMoire.
#define VYRPIX_RELEASE_ENTRY(Entry)                                                                        \
  VYR_PIX_API uint32_t Entry(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO*, VYRPIXREDUCEMOIRE* record) { \
    return vyrpix::RunEntry(#Entry, destination, record, sizeof(*record), [&] {                            \
      return vyrpix::ReleaseMoireStateOperation(vyrpix::MoireState::Entry, record);                        \
    });                                                                                                    \
  }

#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_MASK_FILTER_H
// Each of the four expansions has its own export bit, so a build can carry any one of them alone.
// They differ only in the state they release.
VYRPIX_RELEASE_ENTRY(MaskFilterH)
#endif
#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_MASK_FILTER_V
VYRPIX_RELEASE_ENTRY(MaskFilterV)
#endif
#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_RESOLUTION_CONVERT_H
VYRPIX_RELEASE_ENTRY(ResolutionConvertH)
#endif
#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_RESOLUTION_CONVERT_V
VYRPIX_RELEASE_ENTRY(ResolutionConvertV)
#endif

#undef VYRPIX_RELEASE_ENTRY

// The tone and cleaning entries show the observer their source, or their
// record alone for the handle entries.
#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_BINALIZE
VYR_PIX_API uint32_t BinalizeRectEx(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                    VYRPIXBINALIZE* record) {
  return vyrpix::RunEntry("BinalizeRectEx", source, record, sizeof(*record),
                          [&] { return vyrpix::BinalizeOperation(destination, source, record); });
}
// Shares the export bit of BinalizeRectEx, whereas CreateBinalizeHandle has its own, so a build
// can offer the filter and the release without the explicit creation.
VYR_PIX_API uint32_t ReleaseBinalizeHandle(VYRPIXBINALIZE* record) {
  return vyrpix::RunEntry("ReleaseBinalizeHandle", nullptr, record, sizeof(*record),
                          [&] { return vyrpix::ReleaseBinalizeHandleOperation(record); });
}
#endif
#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_CREATE_BINALIZE_HANDLE
VYR_PIX_API uint32_t CreateBinalizeHandle(VYRPIXBINALIZE* record) {
  return vyrpix::RunEntry("CreateBinalizeHandle", nullptr, record, sizeof(*record),
                          [&] { return vyrpix::CreateBinalizeHandleOperation(record); });
}
#endif

// Builds one entry per pass over a shared operation. EdgeFuncContEx with Continue becomes a call
// of EdgeOperation(band::Pass::Continue, destination, source, record). The entry itself keeps
// nothing between calls, so whatever one band must hand to the next has to be carried by the
// record or the operation. Operation and Kind are qualified inside the macro, so pass them as bare
// names.
#define VYRPIX_BANDED_ENTRY(Entry, Record, Operation, Kind)                                            \
  VYR_PIX_API uint32_t Entry(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source, Record* record) { \
    return vyrpix::RunEntry(#Entry, source, record, sizeof(*record), [&] {                              \
      return vyrpix::Operation(vyrpix::band::Pass::Kind, destination, source, record);                   \
    });                                                                                                 \
  }
// Same scheme as the banded entry, with the record type and operation fixed and a lines pointer
// added. RunEntry is not shown lines, and the size it gets covers the record alone.
#define VYRPIX_ERASE_ENTRY(Entry, Kind)                                                                     \
  VYR_PIX_API uint32_t Entry(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source, VYRPIXERASEDOT* record, \
                             int32_t* lines) {                                                              \
    return vyrpix::RunEntry(#Entry, source, record, sizeof(*record), [&] {                                  \
      return vyrpix::EraseDotOperation(vyrpix::band::Pass::Kind, destination, source, record, lines);        \
    });                                                                                                     \
  }
// For entries whose only argument is the record, hence the null image. Whatever the operation
// creates or releases must be reachable from that record.
#define VYRPIX_HANDLE_ENTRY(Entry, Record, Operation)                                                          \
  VYR_PIX_API uint32_t Entry(Record* record) {                                                                 \
    return vyrpix::RunEntry(#Entry, nullptr, record, sizeof(*record), [&] { return vyrpix::Operation(record); }); \
  }

#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_EDGE
// All four passes lead to EdgeOperation, so a change there affects banded and whole-page callers
// alike. The Kind argument is the only thing that tells them apart; a wrong one still compiles.
VYRPIX_BANDED_ENTRY(EdgeFuncStartEx, VYRPIXEDGE, EdgeOperation, Start)
VYRPIX_BANDED_ENTRY(EdgeFuncContEx, VYRPIXEDGE, EdgeOperation, Continue)
VYRPIX_BANDED_ENTRY(EdgeFuncFinishEx, VYRPIXEDGE, EdgeOperation, Finish)
VYRPIX_BANDED_ENTRY(EdgeFuncEx, VYRPIXEDGE, EdgeOperation, Page)
VYRPIX_HANDLE_ENTRY(ReleaseEdgeFuncHandle, VYRPIXEDGE, ReleaseEdgeHandleOperation)
#endif
#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_CREATE_EDGE_HANDLE
VYRPIX_HANDLE_ENTRY(CreateEdgeFuncHandle, VYRPIXEDGE, CreateEdgeHandleOperation)
#endif
#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_BIN_FILTER
VYRPIX_BANDED_ENTRY(BinFilterStart, VYRPIXBINFILTER, BinFilterOperation, Start)
VYRPIX_BANDED_ENTRY(BinFilterCont, VYRPIXBINFILTER, BinFilterOperation, Continue)
VYRPIX_BANDED_ENTRY(BinFilterEnd, VYRPIXBINFILTER, BinFilterOperation, Finish)
VYRPIX_BANDED_ENTRY(BinFilter, VYRPIXBINFILTER, BinFilterOperation, Page)
#endif
#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_RELEASE_BIN_FILTER_HANDLE
VYRPIX_HANDLE_ENTRY(ReleaseBinFilterHandle, VYRPIXBINFILTER, ReleaseBinFilterHandleOperation)
#endif
#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_ERASE_DOT
VYRPIX_ERASE_ENTRY(EraseDotStart, Start)
VYRPIX_ERASE_ENTRY(EraseDotCont, Continue)
VYRPIX_ERASE_ENTRY(EraseDotEnd, Finish)
VYRPIX_ERASE_ENTRY(EraseDot, Page)
#endif
#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_RELEASE_ERASE_DOT_HANDLE
VYRPIX_HANDLE_ENTRY(ReleaseEraseDotHandle, VYRPIXERASEDOT, ReleaseEraseDotHandleOperation)
#endif

#undef VYRPIX_BANDED_ENTRY
#undef VYRPIX_ERASE_ENTRY
#undef VYRPIX_HANDLE_ENTRY
#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_COUNT_EDGE
VYR_PIX_API uint32_t CountEdge(const VYRPIXIMAGEINFO* image, COUNT_EDGE_INFO* record) {
  // The return value is the status code, not a count.
  return vyrpix::RunEntry("CountEdge", image, record, sizeof(*record),
                          [&] { return vyrpix::CountEdgeOperation(image, record); });
}
#endif

#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_IS_BLANK_PAGE
// As with IsColorImage, the result is a status code; it does not say whether the page is blank.
VYR_PIX_API uint32_t IsBlankPageEx2(const VYRPIXIMAGEINFO* image, VYRPIXBLANKPAGE* record) {
  return vyrpix::RunEntry("IsBlankPageEx2", image, record, sizeof(*record),
                          [&] { return vyrpix::IsBlankPageOperation(image, record); });
}
#endif

#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_ABC_FILTER
VYR_PIX_API uint32_t ABCFilter(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source, VYRPIXABCFILTER* record) {
  // The string carries the exported spelling, ABCFilter, while the operation is spelled
  // AbcFilterOperation.
  return vyrpix::RunEntry("ABCFilter", source, record, sizeof(*record),
                          [&] { return vyrpix::AbcFilterOperation(destination, source, record); });
}
#endif

#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_PATCH_CODE
VYR_PIX_API uint32_t DetectPatchCode(const VYRPIXIMAGEINFO* image, VYRPIXPATCHCODE* record) {
  return vyrpix::RunEntry("DetectPatchCode", image, record, sizeof(*record),
                          [&] { return vyrpix::DetectPatchCodeOperation(image, record); });
}

// Takes the same record type as DetectPatchCode and shares its export bit, but runs an operation
// of its own.
VYR_PIX_API uint32_t GetPatchSearchArea(const VYRPIXIMAGEINFO* image, VYRPIXPATCHCODE* record) {
  return vyrpix::RunEntry("GetPatchSearchArea", image, record, sizeof(*record),
                          [&] { return vyrpix::PatchSearchAreaOperation(image, record); });
}
#endif

#if VYRPIX_EXPORTED & VYRPIX_EXPORTS_OUTLINE
// The outline is writable here, const in ImageMask and handed back to ReleaseOutline. One export
// bit covers all three, so a build that can detect an outline can also release it.
VYR_PIX_API uint32_t DetectOutline(const VYRPIXIMAGEINFO* image, VYRPIXOUTLINE* outline) {
  return vyrpix::RunEntry("DetectOutline", image, outline, sizeof(*outline),
                          [&] { return vyrpix::DetectOutlineOperation(image, outline); });
}

VYR_PIX_API uint32_t ImageMask(VYRPIXIMAGEINFO* image, const VYRPIXOUTLINE* outline) {
  // The const is cast away for RunEntry's parameter only, as in GammaFuncEx; the operation sees a
  // const outline. The image is the one being changed, in place.
  return vyrpix::RunEntry("ImageMask", image, const_cast<VYRPIXOUTLINE*>(outline), sizeof(*outline),
                          [&] { return vyrpix::ImageMaskOperation(image, outline); });
}

// Call this last, once no further ImageMask call needs the outline.
VYR_PIX_API uint32_t ReleaseOutline(VYRPIXOUTLINE* outline) {
  return vyrpix::RunEntry("ReleaseOutline", nullptr, outline, sizeof(*outline),
                          [&] { return vyrpix::ReleaseOutlineOperation(outline); });
}
#endif
