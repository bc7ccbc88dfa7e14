// What the scanner thread asks of this family: its filters, each in the
// pointer message that carries it down the pipeline, and its correction of
// a READ block's image information.
#include <new>

#include "filters/VyrStageFilterAdapters.h"
#include "foundation/log/LogFile.h"
#include "korrix/VyrVSKorrix.h"

namespace {

// The message owns the filter. A filter the factory could not make gives
// no message, which fails the batch: a stage without its filter would hand
// the host an unprocessed page as if it were done.
CVyrMsg* FilterMessage(uint32_t tag, CVyrFilter* filter) {
  if (filter == nullptr) {
    LogError("CVyrVSKorrix, the filter of tag %u cannot be made: the batch fails", tag);
    return nullptr;
  }
  auto* message = new (std::nothrow) CVyrTagPtrMsg<CVyrFilter>(tag, filter);
  if (message == nullptr) delete filter;
  return message;
}

// The band and page stages hold their filters through the interfaces they
// see; the message owns the adapter, which owns the filter.
template <class Message, class Adapter, class Filter>
CVyrMsg* StageFilterMessage(uint32_t tag, Filter* filter) {
  if (filter == nullptr) {
    LogError("CVyrVSKorrix, the filter of tag %u cannot be made: the batch fails", tag);
    return nullptr;
  }
  auto* adapter = new (std::nothrow) Adapter(filter);
  if (adapter == nullptr) {
    delete filter;
    return nullptr;
  }
  auto* message = new (std::nothrow) Message(tag, adapter);
  if (message == nullptr) delete adapter;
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
  CVyrMsg* message = StageFilterMessage<CVyrBandFilterMsg, CVyrBandFilterAdapter>(VYR_FILTER_OBJECT, filter);
  CLogFile::Printf("CreateFilterObjectMsg() end");
  return message;
}

CVyrMsg* CVyrVSKorrix::CreatePageFilterObjectMsg(bool resampling) {
  return StageFilterMessage<CVyrPageFilterMsg, CVyrPageFilterAdapter>(
      VYR_PAGEFILTER_OBJECT, resampling ? CreateResamplingFilterObject() : CreatePageFilterObject());
}

bool CVyrVSKorrix::CreateImageInfo(VYRIMAGEINFO* info, int32_t side) {
  if (!CVyrVSLumoScan::CreateImageInfo(info, side)) return false;
  return CompleteImageInfo(*info, static_cast<uint32_t>(side));
}
