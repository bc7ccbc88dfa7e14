// The ABC wrapper: the record is the caller's, copied no further than the
// size it states (a larger record's tail is not ours to read); the result
// is made beside the page so a failed call changes nothing. Cost: the
// library's sliding maximum, a constant number of operations per sample.
#include "imageops/libraries/ABCFilter.h"

#include <algorithm>
#include <cstring>

#include "foundation/log/LogFile.h"

bool CABCFilter::raw_GetProcAddress() {
  m_lpfnABCFilter = Bind<PFN_ABCFilter>("ABCFilter");
  if (m_lpfnABCFilter == nullptr) LogError("GetProcAddress Error in CABCFilter::raw_GetProcAddress()");
  return m_lpfnABCFilter != nullptr;
}

bool CABCFilter::Init(const VYRPIXABCFILTER* record) {
  if (record == nullptr) return false;
  const uint64_t copied = std::min<uint64_t>(record->cbSize, sizeof(m_Record));
  m_Record = VYRPIXABCFILTER{};
  std::memcpy(&m_Record, record, static_cast<size_t>(copied));
  return CVyrIpBase::Init();
}

bool CABCFilter::Page(CVyrImageRasterAndInformation& image) {
  if (!CanCall(m_lpfnABCFilter)) {
    LogError("CABCFilter::Page func pointer = NULL!");
    return false;
  }
  CVyrImageRasterAndInformation result;
  image.RefreshImageInfo();
  if (!MakeResult(*image.GetImageInfo(), static_cast<int32_t>(image.GetHeight()), result)) {
    LogError("CABCFilter::Page memory allocate error!");
    return false;
  }
  VYRPIXIMAGEINFO to;
  VYRPIXIMAGEINFO from;
  if (!PrepareImage(result, to, "CABCFilter::Page") || !PrepareImage(image, from, "CABCFilter::Page")) return false;
  const uint32_t answer = m_lpfnABCFilter(&to, &from, &m_Record);
  if (answer != VYRPIX_OK) {
    LogError("CABCFilter::Page function error!! error code = %d", static_cast<int>(answer));
    return false;
  }
  result.TakeInformation(image);
  image.Attach(result);
  return true;
}
