// Result records of a page image that the preprocess stage writes field by
// field: each is made with its own size when the image lacks it.
#pragma once

#include "foundation/results/VyrDetectedInformation.h"

namespace preprocrecords {

// Null only when the image has no results block.
inline ADDITIONALIMAGEINFORMATION* EnsureAdditionalInfo(CVyrDetectedInformation& results) {
  if (results.GetAdditionalImageInformation() == nullptr) {
    const ADDITIONALIMAGEINFORMATION fresh;
    results.SetAdditionalImageInformation(&fresh);
  }
  return results.GetAdditionalImageInformation();
}

inline DETECTPATCHCODERESULT* EnsurePatchcodeResult(CVyrDetectedInformation& results) {
  if (results.GetPatchcodeResult() == nullptr) {
    const DETECTPATCHCODERESULT fresh;
    results.SetPatchcodeResult(&fresh);
  }
  return results.GetPatchcodeResult();
}

}  // namespace preprocrecords
