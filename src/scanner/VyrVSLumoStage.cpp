// The family's default for the output stage, and the time of the latest
// stop event.
#include "platform/Platform.h"
#include "scanner/VyrResultCodes.h"
#include "scanner/VyrVSLumo.h"

int32_t CVyrVSLumo::ReplaceDriverProcess() { return kVyrSuccess; }

void CVyrVSLumo::SetLastPageTime() { m_dwScanStopTick.store(vyr::platform::TickCount()); }
