// The filter object: its registry key, its window tables, the keys it reads
// of an image, and the defaults of its virtual operations.
#include "filterbase/VyrFilter.h"

#include <algorithm>
#include <cstdio>

#include "filterbase/VyrFilterErrorNotice.h"
#include "foundation/log/LogFile.h"
#include "platform/Platform.h"
#include "settings/VyrSetting.h"

namespace {

// The step ids under which an image keeps the states the per-image
// settings questions read.
constexpr VyrImageStepIds kImageStepIds = {ProcessList_DetectColorGray, ProcessList_DetectGrayBinary,
                                           ProcessList_DetectResolution, ProcessList_DeskewAndAutoSizeCut};

}  // namespace

// The window tables are registered by address, and as members of this object they stay valid for
// as long as the list does. All nine are kept for the scan; a table whose objects belong to one
// image has to be registered with TableLife::Image instead.
CVyrFilter::CVyrFilter(CVyrSetting* setting)
    : m_pSetting(setting), m_dwWindowCount{0, 0}, m_ImageSetting(setting), m_BackGroundAverage{} {
  OpenFilterKey();
  RegisterWindowTable(m_DetectSize, TableLife::Scan);
  RegisterWindowTable(m_DetectColorOrGray, TableLife::Scan);
  RegisterWindowTable(m_DetectColorGrayBinary, TableLife::Scan);
  RegisterWindowTable(m_ResCon, TableLife::Scan);
  RegisterWindowTable(m_ReduceMoire, TableLife::Scan);
  RegisterWindowTable(m_Binalize, TableLife::Scan);
  RegisterWindowTable(m_Edge, TableLife::Scan);
  RegisterWindowTable(m_EraseBackPage, TableLife::Scan);
  RegisterWindowTable(m_CutOut, TableLife::Scan);
}

CVyrFilter::~CVyrFilter() = default;

// A key that cannot be had leaves every value of the filter absent, so each
// one takes its default.
void CVyrFilter::OpenFilterKey() { ::OpenFilterKey(m_hFilterKey); }

// ------------------------------------------------------------ registry values

bool CVyrFilter::ReadFilterValue(const char* name, uint32_t& value) const {
  if (!m_hFilterKey.IsOpen()) return false;
  // The query fills a local, so a failed read leaves the caller's value as it was.
  uint32_t read = 0;
  if (m_hFilterKey.QueryValue(read, name) != vyr::platform::kErrorSuccess) return false;
  value = read;
  return true;
}

uint32_t CVyrFilter::GetFilterValue(const char* name, uint32_t fallback) const {
  uint32_t value = 0;
  // A stored 0 counts as read and is returned; the fallback is only for a value that cannot be
  // read.
  return ReadFilterValue(name, value) ? value : fallback;
}

void CVyrFilter::WriteFilterValue(const char* name, uint32_t value) {
  // Without an open key the value is dropped silently, and a failed write is not reported to the
  // caller either.
  if (m_hFilterKey.IsOpen()) m_hFilterKey.SetDWORDValue(value, name);
}

void CVyrFilter::SetPaperSizeResult(CVyrImageRasterAndInformation&, uint32_t) {
  CLogFile::Printf("SetPaperSizeResult is not implemented");
}

void CVyrFilter::SetMarginResult(CVyrImageRasterAndInformation&, uint32_t) {
  CLogFile::Printf("SetMarginResult is not implemented.");
}

bool CVyrFilter::SetPaperSizeToFourPointDetecter(CVyrImageRasterAndInformation&, uint32_t) {
  CLogFile::Printf("SetPaperSizeToFourPointDetecter is not implemented");
  return false;
}

bool CVyrFilter::SetMarginToFourPointDetecter(CVyrImageRasterAndInformation&, uint32_t) {
  CLogFile::Printf("SetMarginToFourPointDetecter is not implemented");
  return false;
}

namespace {

// Both Resample overloads end here, so they report the call in the same way and return the same
// code, -4996.
int32_t ReportUnexpectedResample() {
  LogError("CVyrFilter::Resample unexpected call");
  vyr::platform::ShowMessageBox("unexpected call");
  NotifyFilterError(CVyrFilter::kGenericFailure);
  return CVyrFilter::kGenericFailure;
}

}  // namespace

int32_t CVyrFilter::Resample(CVyrImageRasterAndInformation&, uint32_t) { return ReportUnexpectedResample(); }

int32_t CVyrFilter::Resample(CVyrImageRasterAndInformation&, CVyrImageRasterAndInformation&) {
  return ReportUnexpectedResample();
}

bool CVyrFilter::SetBackGroundAverage(uint32_t side, const VYRBACKGROUNDAVERAGE& average) {
  // There are two records, so a side of 2 or more would write past the array.
  if (side >= kSideCount) return false;
  m_BackGroundAverage[side] = average;
  return true;
}

VYRBACKGROUNDAVERAGE CVyrFilter::GetBackGroundAverage(uint32_t side) const {
  // An invalid side gets an all-zero record, which looks the same as a side whose average has not
  // been set yet.
  return side < kSideCount ? m_BackGroundAverage[side] : VYRBACKGROUNDAVERAGE{};
}

// ------------------------------------------------------------ image keys

CVyrFilter::ImageKeys CVyrFilter::KeysOf(const CVyrImageRasterAndInformation& image) {
  // The keys start at 0, so an image without additional information is treated as side 0, window 0
  // and not as an error.
  ImageKeys keys;
  if (const ADDITIONALIMAGEINFORMATION* info = image.GetAdditionalImageInformation()) {
    keys.side = info->nSide;
    keys.window = info->nWindowID;
    keys.feedingType = info->nfeedingType;
  }
  return keys;
}

VyrImageFacts CVyrFilter::FactsOf(const CVyrImageRasterAndInformation& image) {
  return CVyrImageSetting::FactsOf(image, kImageStepIds);
}

bool CVyrFilter::IsFolioModeOf(const CVyrImageRasterAndInformation& image) const {
  // A negative feeding type reaches the settings as UINT32_MAX, through ToIndex.
  return m_ImageSetting.IsFolioMode(KeysOf(image).FeedingType());
}

uint32_t CVyrFilter::GetFolioSide(const CVyrImageRasterAndInformation& image) const {
  // In folio mode both halves of the sheet share index 0, whatever side the image carries.
  return IsFolioModeOf(image) ? 0 : KeysOf(image).Side();
}

uint32_t CVyrFilter::GetScannerSide(const CVyrImageRasterAndInformation& image) const {
  return ToIndex(m_ImageSetting.GetScannerSide(FactsOf(image)));
}

// ------------------------------------------------------------ window tables

void CVyrFilter::RegisterWindowTable(CVyrWindowTableBase& table, TableLife life) {
  // Only the pointer is kept, so the table must live as long as this list is used. Duplicates are
  // not checked for.
  m_WindowTables.push_back({&table, life});
}

// Only records the counts; the tables keep their present size until SizeWindowResultVectors runs.
void CVyrFilter::SetWindowCount(uint32_t frontCount, uint32_t backCount) {
  m_dwWindowCount[0] = frontCount;
  m_dwWindowCount[1] = backCount;
}

void CVyrFilter::SizeWindowResultVectors() {
  // Rows only grow: an object kept for a window stays where the steps
  // that made it will look for it.
  const uint32_t windows = std::max(m_dwWindowCount[0], m_dwWindowCount[1]);
  // Each table is given the larger of the two counts: with 1 front and 3 back windows it grows to
  // 3.
  for (const RegisteredTable& entry : m_WindowTables) {
    entry.table->GrowRowsTo(windows);
    // Objects made for one image must not carry over to the next, so these tables are emptied at
    // each sizing even when no row is added.
    if (entry.life == TableLife::Image) entry.table->EmptyElements();
  }
}

bool CVyrFilter::GetWindowTableIndex(const CVyrImageRasterAndInformation& image, const CVyrWindowTableBase& table,
                                     const char* caller, uint32_t& side, uint32_t& window) const {
  const ImageKeys keys = KeysOf(image);
  // A negative side or window has become UINT32_MAX here, so one range check covers both ends:
  // window -1 is tested as 4294967295.
  if (!table.Contains(keys.Side(), keys.Window())) {
    // The line prints the signed numbers from the image, so a bad -1 shows as -1 and not as the
    // converted index.
    LogError("%s, side %d or window %d lies outside the window tables (%u windows)", caller, keys.side, keys.window,
             table.GetRowLength());
    return false;
  }
  // The outputs are written only after the check; on false the caller's side and window are
  // unchanged and must not be used as indices.
  side = keys.Side();
  window = keys.Window();
  return true;
}

// ------------------------------------------------------------ state logging

int32_t CVyrFilter::LogState(const char* query, int32_t state) {
  CLogFile::Printf("%s, %s", query, GetFilterStateName(state));
  // The state is handed back unchanged, so a query can log and return its answer in one statement.
  return state;
}

int32_t CVyrFilter::LogState(const char* query, int32_t state, const char* reason) {
  CLogFile::Printf("%s, %s(%s)", query, GetFilterStateName(state), reason);
  return state;
}

// ------------------------------------------------------------ defaults

bool CVyrFilter::EditImageFilter_CommonPart_Simplex(uint32_t, uint32_t) { return true; }
bool CVyrFilter::EditImageFilter_CommonPart_Duplex(uint32_t, uint32_t) { return true; }
// Reports success without touching the image, so a filter that has to deliver its result in the
// image must override it.
bool CVyrFilter::EditImageFilter_IndividualPart(CVyrImageRasterAndInformation&, uint32_t, uint32_t, bool) {
  return true;
}
bool CVyrFilter::ReservedHook() { return true; }
// Succeeds with both images unchanged, so a filter with no work after its special filter need not
// override it.
bool CVyrFilter::PostSpecialFilter(CVyrImageRasterAndInformation&, CVyrImageRasterAndInformation&, uint32_t) {
  return true;
}
bool CVyrFilter::RemoveShadow(CVyrImageRasterAndInformation&, uint32_t, uint32_t, uint32_t, uint32_t) { return true; }
