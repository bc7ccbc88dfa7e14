/*
 * Saves the thread's last-error value on construction and puts it back on destruction.
 */
#include "foundation/base/LastErrorGuard.h"

#include "platform/Platform.h"

CLastErrorGuard::CLastErrorGuard() : m_dwLastError(vyr::platform::GetLastErrorValue()) {}
CLastErrorGuard::~CLastErrorGuard() { vyr::platform::SetLastErrorValue(m_dwLastError); }
