/*
 * Combines the front and back settings blocks of a duplex scan into one block, for the window and
 * for the scan-mode pages. Each public function passes MergeBlocks a lambda holding its own field
 * rules. MergeBlocks settles the empty cases first, and otherwise runs the lambda on a private
 * copy of the front and stores that copy only when the lambda succeeds. The lambdas read from the
 * two inputs and write through Put to the copy alone, so a rule never sees a value that an earlier
 * rule changed. No state is kept between calls.
 */
#include "korrix/VyrVSKorrixMerge.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

using W = CVyrWindowData;
using P = CVyrDefineScanModeData;

// The block takes the other's bytes (none from an empty one).
bool CopyBytes(CVyrCdbData& to, const CVyrCdbData& from) {
  if (from.GetSize() == 0) return to.SetSize(0);
  return to.Copy(from.GetData(), from.GetSize());
}

// An absent field reads as 0, so the comparisons below cannot tell it from a field that holds 0.
uint32_t Field(const CVyrCdbData& block, uint32_t id) { return block.GetValueOr(id, 0); }
// Reads the 32 bits as two's complement, so FFFFFFF6h gives -10, and widens to 64 bits so that
// adding a position and an extent cannot overflow.
int64_t Signed(const CVyrCdbData& block, uint32_t id) { return static_cast<int32_t>(Field(block, id)); }

// Writes a field the working copy holds; a field it lacks stays absent.
bool Put(CVyrCdbData& block, uint32_t id, int64_t value) {
  if (!block.HasField(id)) return true;
  // Accepts the signed and the unsigned 32-bit range together: -10 is stored as FFFFFFF6h, while
  // 4294967296 is refused instead of wrapping to 0.
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<uint32_t>::max()) return false;
  return block.SetValue(id, static_cast<uint32_t>(value));
}

// The common frame: one side empty gives a copy of the other; else the
// front is changed by `merge` in a working copy, which then becomes `out`.
template <class Block, class Merge>
bool MergeBlocks(const Block& front, const Block& back, Block& out, Merge merge) {
  if (front.GetSize() == 0) return CopyBytes(out, back);
  if (back.GetSize() == 0) return CopyBytes(out, front);
  // A rule that fails halfway has changed only this copy, and `front` stays readable for the rules
  // even when `out` is the same block.
  Block work;
  if (!CopyBytes(work, front) || !merge(work)) return false;
  return CopyBytes(out, work);
}

// The front's value where both agree, else `otherwise`.
uint32_t Agreed(const CVyrCdbData& front, const CVyrCdbData& back, uint32_t id, uint32_t otherwise) {
  return Field(front, id) == Field(back, id) ? Field(front, id) : otherwise;
}

uint32_t MergedComposition(uint32_t a, uint32_t b) {
  if (a == W::kCompositionRGB || b == W::kCompositionRGB) return W::kCompositionRGB;
  if (a == W::kCompositionGray || b == W::kCompositionGray) return W::kCompositionGray;
  // Reached only when neither side is RGB or gray: 0 and 0 stay 0, but 0 and 1 become gray.
  return a == b ? a : W::kCompositionGray;
}

}  // namespace

bool MergeWindowDataForDuplex(const CVyrWindowData& front, const CVyrWindowData& back, CVyrWindowData& out) {
  return MergeBlocks(front, back, out, [&](CVyrWindowData& work) {
    const int64_t ulx = std::min(Signed(front, W::UpperLeftX), Signed(back, W::UpperLeftX));
    const int64_t uly = std::min(Signed(front, W::UpperLeftY), Signed(back, W::UpperLeftY));
    // The far edge is compared, not the width: ULX 100 with width 2000 and ULX -20 with width 2100
    // end at 2100 and 2080, so the merged width is 2100 - (-20) = 2120.
    const int64_t right = std::max(Signed(front, W::UpperLeftX) + Signed(front, W::Width),
                                   Signed(back, W::UpperLeftX) + Signed(back, W::Width));
    // Length is added unsigned, unlike Width. With ULY 0 and -1, a front length of FFFFFFFFh gives
    // 4294967296, which Put refuses, so the merge fails.
    const int64_t bottom = std::max(Signed(front, W::UpperLeftY) + Field(front, W::Length),
                                    Signed(back, W::UpperLeftY) + Field(back, W::Length));
    // Equal Brightness or Contrast values survive only under equal compositions: 50 on a gray
    // front and 50 on an RGB back give 0.
    const bool sameComposition = Field(front, W::ImageComposition) == Field(back, W::ImageComposition);
    const bool bothBinary = Field(front, W::Bps) == 1 && Field(back, W::Bps) == 1;
    const bool bothHighSpeed = Field(front, W::HighSpeed) != 0 && Field(back, W::HighSpeed) != 0;
    return Put(work, W::XResolution, std::max(Field(front, W::XResolution), Field(back, W::XResolution))) &&
           Put(work, W::YResolution, std::max(Field(front, W::YResolution), Field(back, W::YResolution))) &&
           Put(work, W::UpperLeftX, ulx) && Put(work, W::UpperLeftY, uly) && Put(work, W::Width, right - ulx) &&
           Put(work, W::Length, bottom - uly) &&
           Put(work, W::ImageComposition,
               MergedComposition(Field(front, W::ImageComposition), Field(back, W::ImageComposition))) &&
           Put(work, W::Brightness, sameComposition ? Agreed(front, back, W::Brightness, 0) : 0) &&
           Put(work, W::Threshold, Agreed(front, back, W::Threshold, 0)) &&
           Put(work, W::Contrast, sameComposition ? Agreed(front, back, W::Contrast, 0) : 0) &&
           // Both sides share one depth: 12-bit samples are not read in duplex.
           Put(work, W::Bps, bothBinary ? 1 : 8) && Put(work, W::CompType, Agreed(front, back, W::CompType, 0)) &&
           Put(work, W::CompressionArgument,
               std::max(Field(front, W::CompressionArgument), Field(back, W::CompressionArgument))) &&
           Put(work, W::AEMode, Agreed(front, back, W::AEMode, 0)) && Put(work, W::HighSpeed, bothHighSpeed ? 1 : 0);
  });
}

bool MergeReadControlDataForDuplex(const CVyrDefineScanModeData& front, const CVyrDefineScanModeData& back,
                                   CVyrDefineScanModeData& out) {
  return MergeBlocks(front, back, out, [&](CVyrDefineScanModeData& work) {
    // The result is normalised to 1, whatever nonzero value a page held.
    const auto either = [&](uint32_t id) { return Field(front, id) != 0 || Field(back, id) != 0 ? 1 : 0; };
    return Put(work, P::ScanSide, Field(back, P::ScanSide)) && Put(work, P::AutoSize, either(P::AutoSize)) &&
           Put(work, P::BizCard, either(P::BizCard));
  });
}

bool MergeFilterControlDataForDuplex(const CVyrDefineScanModeData& front, const CVyrDefineScanModeData& back,
                                     CVyrDefineScanModeData& out) {
  return MergeBlocks(front, back, out, [&](CVyrDefineScanModeData& work) {
    const auto differ = [&](uint32_t id) { return Field(front, id) != Field(back, id); };
    // Where the two sides ask differently the scanner is asked nothing (or,
    // for the gamma modes, to keep its own gamma).
    const auto zeroWhereDiffer = [&](uint32_t id) { return !differ(id) || Put(work, id, 0); };
    // Where the pages agree nothing is written and the copy keeps the front's value.
    const auto oneWhereDiffer = [&](uint32_t id) { return !differ(id) || Put(work, id, 1); };
    if (!zeroWhereDiffer(P::IntensityOfEdgeEmphasis) || !zeroWhereDiffer(P::FilterByte9)) return false;
    // The two fields above are merged on whatever page arrives; the ones below only on a
    // filter-control page.
    if (!work.IsFilterControlPage()) return true;
    // Each field is compared with the same field of the other page, never a Front field with its
    // Back partner.
    for (uint32_t id : {P::DropOutColorFront, P::DropOutColorBack, P::EmphasisColorFront, P::EmphasisColorBack,
                        P::FilterModeFront, P::FilterModeBack}) {
      if (!zeroWhereDiffer(id)) return false;
    }
    for (uint32_t id :
         {P::ColorGammaModeFront, P::ColorGammaModeBack, P::ThroughColorGammaModeFront, P::ThroughColorGammaModeBack}) {
      if (!oneWhereDiffer(id)) return false;
    }
    return true;
  });
}

bool MergeOptionControlDataForDuplex(const CVyrDefineScanModeData& front, const CVyrDefineScanModeData& back,
                                     CVyrDefineScanModeData& out) {
  // No field is changed, so the back page counts only when the front is empty.
  return MergeBlocks(front, back, out, [](CVyrDefineScanModeData&) { return true; });
}

bool SelectReadControlDataForBackgroundImage(const CVyrDefineScanModeData& front, const CVyrDefineScanModeData& back,
                                             CVyrDefineScanModeData& out) {
  return MergeBlocks(front, back, out, [](CVyrDefineScanModeData&) { return true; });
}
