// The barcode step of the page filter: the codes the host asks for, read
// from the page by the barcode library, stored with the page in the unit
// of measure.
//
// Method: the host's request (types, search area, orientations, how many
// codes) is copied into a whole local block and its area turned into the
// page's pixels. Orientation 3 is searched in one pass when the library
// reads both ways at once, else as an upright and a lying pass; types read
// in any orientation (31, 38, 40) are left out of the second pass, which
// would only find them again. A page above 300 dpi where nothing was found
// is searched once more on a copy reduced to about 300 dpi. Cost: one
// library search per pass, and the reduction for the retry.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "filterbase/VyrFilterSettingsFields.h"
#include "filters/VyrEditPageFilter.h"
#include "foundation/log/LogFile.h"
#include "imageops/libraries/VyrBarcode.h"
#include "settings/VyrSetting.h"

namespace ff = filterfields;

namespace {

constexpr uint32_t kAllOrientationTypes[] = {31, 38, 40};

bool IsAllOrientationType(uint32_t type) {
  return std::find(std::begin(kAllOrientationTypes), std::end(kAllOrientationTypes), type) !=
         std::end(kAllOrientationTypes);
}

int32_t Scale(int64_t value, int64_t to, int64_t from) { return static_cast<int32_t>(value * to / from); }

// The host's request pointer of the page's window, or null.
const DETECTBARCODEINFO* RequestOf(const CVyrSetting& setting, uint32_t side, uint32_t window) {
  const SCANFILTERSETTINGS* record = ff::RecordOf(setting, CVyrSetting::DRIVER, side, window);
  return record != nullptr ? record->lpDetectBarcodeInfo : nullptr;
}

}  // namespace

bool CVyrEditPageFilter::ContainsAllOrientationCode(const DETECTBARCODEITEM* codes, uint32_t count) {
  if (codes == nullptr) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (IsAllOrientationType(codes[i].nValue[0])) return true;
  }
  return false;
}

void CVyrEditPageFilter::GetOneOrientationDetectableCode(const DETECTBARCODEITEM* codes, uint32_t count,
                                                         std::vector<DETECTBARCODEITEM>& out) {
  out.clear();
  if (codes == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) {
    if (IsAllOrientationType(codes[i].nValue[0])) {
      CLogFile::Printf("CVyrEditPageFilter::GetOneOrientationDetectableCode, BarType = %d is removed",
                       static_cast<int>(codes[i].nValue[0]));
    } else {
      out.push_back(codes[i]);
    }
  }
}

bool CVyrEditPageFilter::DetectBarcode(CVyrImageRasterAndInformation& image, uint32_t, uint32_t) {
  CLogFile::Printf("Start DetectBarcode");
  const int32_t state = GetFilterState_BarcodeDetection(image);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrEditPageFilter::DetectBarcode exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  if (!DetectBarcodeCore(image)) {
    LogError("CVyrEditPageFilter::DetectBarcode, DetectBarcodeCore failed");
    return false;
  }
  if (image.IsNullBarcodeResult() || image.GetBarcodeResult()->nBarcodeCount == 0) {
    if (!DetectBarcode_retry(image)) {
      LogError("CVyrEditPageFilter::DetectBarcode, DetectBarcode_retry failed");
      return false;
    }
  }
  // The library was shown a set-bit-black page; the page leaves in that
  // flavour too.
  if (image.GetBpp() == 1 && image.GetCompType() == 0 && image.GetPixelFlavor() != 0) image.SetFlavorAndImage(0);
  image.SetProcessFlag(ProcessList_DetectBarcode, VYR_PROCESS_DONE);
  CLogFile::Printf("End DetectBarcode");
  return true;
}

bool CVyrEditPageFilter::DetectBarcodeCore(CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("Start DetectBarcodeCore");
  const ImageKeys keys = KeysOf(image);
  const int64_t xres = image.GetXResolution();
  const int64_t yres = image.GetYResolution();
  const int64_t mud = m_pSetting->GetMUD();
  const int64_t windowXres = m_pSetting->GetXResolution(CVyrSetting::DRIVER, keys.Side(), keys.Window());
  const int64_t windowYres = m_pSetting->GetYResolution(CVyrSetting::DRIVER, keys.Side(), keys.Window());
  if (xres == 0 || yres == 0 || mud == 0 || windowXres == 0 || windowYres == 0) {
    LogError("CVyrEditPageFilter::DetectBarcodeCore, xres==0 || yres==0 || mud==0 || drxXres==0 || drxYres==0");
    return false;
  }
  const DETECTBARCODEINFO* request = RequestOf(*m_pSetting, keys.Side(), keys.Window());
  if (request == nullptr) {
    LogError("CVyrEditPageFilter::DetectBarcodeCore, no barcode request");
    return false;
  }

  CVyrBarcode reader;
  if (!reader.Init(request->cbSize >= offsetof(DETECTBARCODEINFO, lpszText) + sizeof(char*) ? request->lpszText : nullptr)) {
    LogError("CVyrBarcode Init failed");
    return false;
  }

  // A whole local block: what a short request does not reach counts 0
  // (no codes wanted), never bytes beyond the host's record.
  DETECTBARCODEINFO local;
  std::memset(&local, 0, sizeof(local));
  const uint32_t copied = std::min<uint32_t>(request->cbSize, sizeof(DETECTBARCODEINFO));
  std::memcpy(&local, request, copied);
  local.cbSize = copied;
  local.lpszText = nullptr;
  CLogFile::Printf("dwSearchCount=%d, dwSearchOrientation=%d", static_cast<int>(local.dwSearchCount),
                   static_cast<int>(local.dwSearchOrientation));
  for (uint32_t i = 0; local.lpItems != nullptr && i < local.nItemCount; ++i) {
    CLogFile::Printf("%d: dwBarType=%d, dwCheckDigit=%d, dwOption=%d", static_cast<int>(i),
                     static_cast<int>(local.lpItems[i].nValue[0]), static_cast<int>(local.lpItems[i].nValue[2]),
                     static_cast<int>(local.lpItems[i].nValue[1]));
  }
  local.nAreaLeft = Scale(local.nAreaLeft, xres, windowXres);
  local.nAreaRight = Scale(local.nAreaRight, xres, windowXres);
  local.nAreaTop = Scale(local.nAreaTop, yres, windowYres);
  local.nAreaBottom = Scale(local.nAreaBottom, yres, windowYres);

  // Entries grow as codes are found: the host's count bounds them but is
  // never allocated up front.
  std::vector<DETECTBARCODEITEM> secondPassCodes;
  const DETECTBARCODEITEM* const codes = local.lpItems;
  const uint32_t codeCount = local.nItemCount;
  const std::vector<uint32_t> passes = reader.PassOrientations(local.dwSearchOrientation);
  // Binarised, set bit black and turned back once for all its passes.
  if (local.dwSearchCount > 0 && !reader.HoldPreparedPage(image)) {
    LogError("DetectBarcodeCore Init failed");
    return true;
  }
  std::vector<std::unique_ptr<BARCODEDATA>> kept;
  for (size_t pass = 0; pass < passes.size() && kept.size() < local.dwSearchCount; ++pass) {
    local.dwSearchOrientation = passes[pass];
    local.lpItems = const_cast<DETECTBARCODEITEM*>(codes);
    local.nItemCount = codeCount;
    if (pass == 1 && ContainsAllOrientationCode(codes, codeCount)) {
      GetOneOrientationDetectableCode(codes, codeCount, secondPassCodes);
      if (secondPassCodes.empty()) continue;
      local.lpItems = secondPassCodes.data();
      local.nItemCount = static_cast<uint32_t>(secondPassCodes.size());
    }
    if (!reader.Detect(image, local)) {
      LogError("DetectBarcodeCore Init failed");
      break;
    }
    CLogFile::Printf("orientation %d; %d barcodes detected", static_cast<int>(passes[pass]),
                     static_cast<int>(reader.GetResult().dwCount));
    // The pass's codes with their own texts (the release frees the
    // library's), taken from there on without another copy.
    BARCODERESULT found;
    const bool copied = reader.CopyResult(found, static_cast<int32_t>(passes[pass]));
    reader.ReleaseResult();
    if (!copied) {
      LogError("failed to new BARCODEINFOEXA");
      return false;
    }
    for (int32_t i = 0; i < found.nBarcodeCount && kept.size() < local.dwSearchCount; ++i) {
      BARCODEDATA& code = found.lpBarcodeData[i];
      auto entry = std::make_unique<BARCODEDATA>();
      entry->Take(code);
      entry->rcBarcode.left = Scale(entry->rcBarcode.left, mud, xres);
      entry->rcBarcode.right = Scale(entry->rcBarcode.right, mud, xres);
      entry->rcBarcode.top = Scale(entry->rcBarcode.top, mud, yres);
      entry->rcBarcode.bottom = Scale(entry->rcBarcode.bottom, mud, yres);
      kept.push_back(std::move(entry));
    }
  }
  if (kept.empty()) return true;

  BARCODERESULT store;
  if (!store.AllocateEntries(static_cast<int32_t>(kept.size()))) {
    LogError("failed to new BARCODEINFOEXA");
    return false;
  }
  for (size_t i = 0; i < kept.size(); ++i) store.lpBarcodeData[i].Take(*kept[i]);
  store.nUnitX = static_cast<int32_t>(mud);
  store.nUnitY = static_cast<int32_t>(mud);
  if (!image.SetBarcodeResult(&store)) {
    LogError("failed to new BARCODEINFOEXA");
    return false;
  }
  return true;
}

bool CVyrEditPageFilter::DetectBarcode_retry(CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("CVyrEditPageFilter::DetectBarcode_retry Start");
  const uint32_t resolution = image.GetXResolution();
  if (resolution > kRetryResolution) {
    const uint32_t target = GetTextOrientationRetryResolution(resolution);
    CVyrImageRasterAndInformation reduced;
    if (!CreateSmallImages_Rescon_core(reduced, image, target, target)) {
      LogError("CVyrEditPageFilter::DetectBarcode_retry, CreateSmallImages_Rescon_core failed");
      return false;
    }
    // The copy searches for the page's window.
    reduced.SetAdditionalImageInformation(image.GetAdditionalImageInformation());
    if (!DetectBarcodeCore(reduced)) {
      LogError("CVyrEditPageFilter::DetectBarcode_retry, DetectBarcodeCore failed");
    } else if (!reduced.IsNullBarcodeResult()) {
      // In the unit of measure, so the rectangles fit the full page.
      if (!image.SetBarcodeResult(reduced.GetBarcodeResult())) {
        LogError("CVyrEditPageFilter::DetectBarcode_retry, the result could not be kept");
        return false;
      }
    }
  }
  CLogFile::Printf("CVyrEditPageFilter::DetectBarcode_retry End");
  return true;
}
