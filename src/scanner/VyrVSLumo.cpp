// The family layer's life, its clock, and the handlers still to come.
#include "scanner/VyrVSLumo.h"

#include "platform/Platform.h"

#include "foundation/log/LogFile.h"
#include "scanner/VyrResultCodes.h"

// The settings model is the second base, so the image settings may point
// at it once the bases stand. This family delivers front and back in one
// stream.
CVyrVSLumo::CVyrVSLumo() : m_ImageSetting(this) { m_bMultiStream = 1; }

// The members go in the reverse of their order (the scan panel frees its
// library before the last-sent copies and the result records go), then
// the settings model and the core.
CVyrVSLumo::~CVyrVSLumo() = default;

uint32_t CVyrVSLumo::CurrentTickCount() const { return vyr::platform::TickCount(); }

void CVyrVSLumo::WaitMilliseconds(uint32_t milliseconds) { vyr::platform::SleepMilliseconds(milliseconds); }

void CVyrVSLumo::SetLastPageTime() { m_dwScanStopTick.store(CurrentTickCount()); }

int32_t CVyrVSLumo::NotBuiltYet(const char* handler) {
  LogError("%s:not support command", handler);
  return kVyrErrorFailed;
}
