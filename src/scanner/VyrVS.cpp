// The scanner object's start-up, its own commands and the defaults of its
// settings and thread operations.
#include "scanner/VyrVS.h"

#include <string>

#include "foundation/blocks/VyrCommandBlocks.h"
#include "foundation/log/LogFile.h"
#include "platform/Platform.h"
#include "scanner/VyrResultCodes.h"

namespace {
constexpr uint8_t kTestUnitReady[6] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr uint32_t kPositionUnload = 0;
}  // namespace

CVyrVS::CVyrVS() = default;

CVyrVS::~CVyrVS() = default;

bool CVyrVS::Initialize() {
  char programKey[2 * vyr::platform::kMaxPath];
  const std::string path = std::string(GetProgramKeyPath(programKey)) + "\\General";
  // A key that cannot be opened leaves the one held before; readers then
  // use their defaults.
  m_VSGeneralKey.CreateCurrentUser(path.c_str());
  return true;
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
void CVyrVS::EditPageImageThread() {}

// ---------------------------------------------------------------- the scanner

bool CVyrVS::SetScannerReady() {
  ClearScannerPanelData();
  DriverExecNone(kTestUnitReady, sizeof(kTestUnitReady));
  SendObjectPosition(kPositionUnload);
  return true;
}

bool CVyrVS::ReleaseScanner() { return true; }
bool CVyrVS::ReserveScanner() { return true; }
bool CVyrVS::OpenScanner() { return true; }

int32_t CVyrVS::SendObjectPosition(uint32_t positionType) {
  CVyrObjectPositionCDB cdb(positionType);
  return DriverExecNone(cdb.GetData(), cdb.GetSize());
}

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

// ---------------------------------------------------------------- threads

void CVyrVS::SetLastPageTime() {}

void CVyrVS::WaitVSThreads() {
  CLogFile::Printf("CVyrVS::WaitVSThreads start");
  // No batch starts its worker threads yet, so none is ever running here.
  constexpr int kRunning = 0;
  CLogFile::Printf("CVyrVS::WaitVSThreads, %d threads running", kRunning);
}
