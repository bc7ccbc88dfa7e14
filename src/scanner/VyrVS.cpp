// The scanner object's life, its start-up and the defaults of its settings
// and thread operations. The commands it sends on its own are in
// VyrVSSenders.cpp, the worker threads in VyrVSThreads.cpp.
#include "scanner/VyrVS.h"

#include <string>

#include "foundation/base/VyrTimeout.h"
#include "foundation/blocks/VyrCommandBlocks.h"
#include "foundation/log/LogFile.h"
#include "foundation/messages/VyrMsg.h"
#include "platform/Platform.h"
#include "scanner/VyrResultCodes.h"

CVyrVS::CVyrVS() = default;

// The members go after this in the reverse of their order: the counters'
// libraries (the last record first), the key, then the queues.
CVyrVS::~CVyrVS() { WaitVSThreads(); }

bool CVyrVS::Initialize() {
  std::lock_guard<std::mutex> hold(m_BatchLock);
  // The threads of a batch wait on the semaphores that would be replaced.
  if (IsAnyThreadRunning()) {
    LogError("CVyrVS::Initialize, refused while the threads of a batch run");
    return false;
  }
  char programKey[2 * vyr::platform::kMaxPath];
  const std::string path = std::string(GetProgramKeyPath(programKey)) + "\\General";
  // A key that cannot be opened leaves the one held before; readers then
  // use their defaults.
  m_VSGeneralKey.CreateCurrentUser(path.c_str());
  // Fresh counts beside messages still held would break the queues'
  // accounting, so what an earlier batch left goes first.
  DeleteQueuedMessages({&m_qEditImage, &m_qEditPageImage, &m_qPreprocImage, &m_qScanImage});
  return CreateQueueSemaphores();
}

// ---------------------------------------------------------------- command exports

int32_t CVyrVS::ExecWrite(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  return OnCommand(cdb, 0, data, length);
}

int32_t CVyrVS::ExecRead(const uint8_t* cdb, uint8_t* data, uint32_t length) { return OnCommand(cdb, 0, data, length); }

int32_t CVyrVS::ExecNone(const uint8_t* cdb, uint32_t cdbLength) { return OnCommand(cdb, cdbLength, nullptr, 0); }

// ---------------------------------------------------------------- thread bodies

void CVyrVS::ScanImageThread() {}
void CVyrVS::PreprocImageThread() {}
void CVyrVS::EditImageThread() {}
bool CVyrVS::IsEditImageThreadNeeded() { return true; }

// Without the family's stages a batch has no pages; its end still has to
// reach the output stage, or the host's next fetch would wait for ever.
void CVyrVS::EditPageImageThread() {
  auto* done = new CVyrMsg(VYR_MSG_BATCH_DONE);
  if (!m_qEditPageImage.Push(done, VYR_INFINITE)) {
    delete done;
    LogError("CVyrVS::EditPageImageThread, batch-done cannot be pushed");
  }
}

// ---------------------------------------------------------------- the scanner

bool CVyrVS::ReleaseScanner() { return true; }
bool CVyrVS::ReserveScanner() { return true; }
bool CVyrVS::OpenScanner() { return true; }

// ---------------------------------------------------------------- settings defaults

int32_t CVyrVS::SetScanFilterSettings(const SCANFILTERSETTINGS*, uint32_t, uint32_t) { return kVyrSuccess; }
int32_t CVyrVS::GetScanFilterSettings(SCANFILTERSETTINGS*, int32_t, uint32_t) { return kVyrSuccess; }
int32_t CVyrVS::ReleaseScanFilterSettings(SCANFILTERSETTINGS*) { return kVyrSuccess; }
int32_t CVyrVS::SetScanFeedSettings(const SCANFEEDSETTINGS*) { return kVyrSuccess; }
int32_t CVyrVS::GetScanFeedSettings(SCANFEEDSETTINGS*) { return kVyrSuccess; }
int32_t CVyrVS::ReleaseScanFeedSettings(SCANFEEDSETTINGS*) { return kVyrSuccess; }
int32_t CVyrVS::GetPageInformation(DETECTEDINFORMATION*) { return kVyrSuccess; }
int32_t CVyrVS::ReleasePageInformation(DETECTEDINFORMATION*) { return kVyrSuccess; }
int32_t CVyrVS::GetScanningResult(SCANNINGRESULT*) { return kVyrSuccess; }
int32_t CVyrVS::ReleaseScanningResult(SCANNINGRESULT*) { return kVyrSuccess; }
int32_t CVyrVS::GetParametersDecidedInScan(vyrapi::PARAMETERSDECIDEDINSCAN*, int32_t, uint32_t) { return kVyrSuccess; }
int32_t CVyrVS::GetImageData(IVSImageData**) { return kVyrSuccess; }
bool CVyrVS::SetWindowCount(uint32_t, uint32_t) { return true; }
bool CVyrVS::SetSideAndWindowIDOfFollowingSettings(int32_t, uint32_t) { return true; }
bool CVyrVS::AllWindowFinished() { return true; }
bool CVyrVS::NotifyMessage(uint32_t, uint32_t) { return true; }
bool CVyrVS::SetFedSheetCount(uint32_t) { return true; }
uint32_t CVyrVS::GetFedSheetCount() { return 0; }
bool CVyrVS::SupportFedSheetCount() { return true; }

// ---------------------------------------------------------------- the family's hooks

void CVyrVS::SetLastPageTime() {}
