// The machine-wide lock user: vyrgate, beside this library first.
#include "foundation/system/VyrLockUser.h"

#include "foundation/base/InstanceHandle.h"
#include "foundation/log/LogFile.h"

namespace plat = vyr::platform;

bool CVyrLockUser::Init() {
  CLogFile::Printf("CVyrLockUser::Init() start");
  if (!LoadLibrary(OwnModuleHandle(), "vyrgate.dll")) {
    CLogFile::Printf("CVyrLockUser::Init() this->LoadLibrary(_T(\"vyrgate.dll\")) == FALSE : %d",
                     static_cast<int>(plat::GetLastErrorValue()));
    return false;
  }
  CLogFile::Printf("CVyrLockUser::Init module load succeeded");
  m_pfnEnter = reinterpret_cast<EnterFunction>(GetProcAddress("VyrEnterCriticalSection"));
  m_pfnLeave = reinterpret_cast<LeaveFunction>(GetProcAddress("VyrLeaveCriticalSection"));
  if (m_pfnEnter != nullptr && m_pfnLeave != nullptr) {
    CLogFile::Printf("CVyrLockUser::Init GetProcAddress succeeded");
    return true;
  }
  CLogFile::Printf("CVyrLockUser::Init GetProcAddress return NULL");
  return false;
}

void CVyrLockUser::Lock() {
  LogError("CVyrLockUser::Lock start (this is not error)");
  // A wrapper whose Init failed must neither jump through a null pointer
  // nor take a lock that it could never leave.
  if (m_pfnEnter != nullptr && m_pfnLeave != nullptr) m_pfnEnter(0, 0xFFFFFFFFu);
  LogError("CVyrLockUser::Lock end (this is not error)");
}

void CVyrLockUser::Unlock() {
  LogError("CVyrLockUser::Unlock start (this is not error)");
  if (m_pfnEnter != nullptr && m_pfnLeave != nullptr) m_pfnLeave(0);
  LogError("CVyrLockUser::Unlock end (this is not error)");
}
