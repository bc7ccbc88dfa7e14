// What the scanner thread asks of this family: its filters, each in the
// pointer message that carries it down the pipeline, and its correction of
// a READ block's image information.
#include <new>

#include "foundation/log/LogFile.h"
#include "korrix/VyrVSKorrix.h"

namespace {

// The message owns the filter; a filter the factory could not make travels
// as no filter.
CVyrMsg* FilterMessage(uint32_t tag, CVyrFilter* filter) {
  auto* message = new (std::nothrow) CVyrTagPtrMsg<CVyrFilter>(tag, filter);
  if (message == nullptr) delete filter;
  return message;
}

}  // namespace

CVyrMsg* CVyrVSKorrix::CreatePreprocFilterObjectMsg() {
  return FilterMessage(VYR_PREPROC_OBJECT, CreatePreprocFilterObject());
}

CVyrMsg* CVyrVSKorrix::CreateFilterObjectMsg() {
  CLogFile::Printf("CreateFilterObjectMsg() start");
  CVyrFilter* filter = CreateFilterObject();
  if (filter == nullptr) return nullptr;
  CVyrMsg* message = FilterMessage(VYR_FILTER_OBJECT, filter);
  CLogFile::Printf("CreateFilterObjectMsg() end");
  return message;
}

CVyrMsg* CVyrVSKorrix::CreatePageFilterObjectMsg(bool resampling) {
  return FilterMessage(VYR_PAGEFILTER_OBJECT, resampling ? CreateResamplingFilterObject() : CreatePageFilterObject());
}

bool CVyrVSKorrix::CreateImageInfo(VYRIMAGEINFO* info, int32_t side) {
  if (!CVyrVSLumoScan::CreateImageInfo(info, side)) return false;
  return CompleteImageInfo(*info, static_cast<uint32_t>(side));
}
