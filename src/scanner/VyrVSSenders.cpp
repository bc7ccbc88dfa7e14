// The commands the scanner object sends to the scanner on its own: making
// it ready, sheet positions, SCAN, ERROR CLEAR, the detect-document READ,
// the image READ in steps and the panel write.
//
// Each builds its command block on the stack and keeps no state, so the
// host's thread and the worker threads may send at the same time; the
// host's callbacks then see commands from several threads.
//
// Image READ. An image is read in steps of at most the host's largest
// transfer length (and of what the CDB's 24-bit length can carry). A
// scanner that ends a page early answers a step with CHECK CONDITION and
// ILI, its information field the bytes of that step that did not come.
// The reader of the page wants the residue of the whole image, so the
// sense data are rewritten to count the steps not yet sent as well. The
// scanner's figure is taken for at most the step it answers: a larger one
// would report more bytes missing than the image has left.
#include <algorithm>

#include "foundation/blocks/VyrCommandBlocks.h"
#include "foundation/blocks/VyrRequestSenseData.h"
#include "foundation/log/LogFile.h"
#include "scanner/VyrResultCodes.h"
#include "scanner/VyrVS.h"

namespace {

constexpr uint8_t kTestUnitReady[6] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr uint32_t kPositionUnload = 0;
constexpr uint32_t kImageDataType = 0x00;
constexpr uint32_t kFrontWindow = 0;
constexpr uint32_t kBackWindow = 1;

// The residue of the whole image after a short step: what was left before
// the step, less the step, plus what of the step did not arrive.
uint32_t ResidueOfImage(uint32_t remaining, uint32_t step, uint32_t scannerResidue) {
  const uint64_t missingOfStep = std::min<uint64_t>(scannerResidue, step);
  return static_cast<uint32_t>(uint64_t{remaining} - step + missingOfStep);
}

}  // namespace

// ---------------------------------------------------------------- ready and positions

bool CVyrVS::SetScannerReady() {
  ClearScannerPanelData();
  DriverExecNone(kTestUnitReady, sizeof(kTestUnitReady));
  SendObjectPosition(kPositionUnload);
  return true;
}

int32_t CVyrVS::SendObjectPosition(uint32_t positionType) {
  CVyrObjectPositionCDB cdb(positionType);
  return DriverExecNone(cdb.GetData(), cdb.GetSize());
}

int32_t CVyrVS::SendErrorClear() {
  CVyrErrorClearCDB cdb;
  return DriverExecNone(cdb.GetData(), cdb.GetSize());
}

// ---------------------------------------------------------------- SCAN

int32_t CVyrVS::SendScan(bool duplex, bool backFirst) {
  CVyrScanData windows;
  const uint32_t first = backFirst ? kBackWindow : kFrontWindow;
  const bool listed = duplex ? windows.SetDuplex(first) : windows.SetSimplex(first);
  CVyrScanCDB cdb;
  if (!listed || !cdb.SetTransferLength(windows.GetSize())) return kVyrErrorFailed;
  return ExecWrite(cdb, windows);
}

int32_t CVyrVS::ExecWrite(const CVyrCdbData& cdb, CVyrCdbData& data) {
  return DriverExecWrite(cdb.GetData(), data.GetPtr(), data.GetSize());
}

// ---------------------------------------------------------------- READs

int32_t CVyrVS::ReadDetectDocument(uint8_t* buffer, uint32_t length) {
  CVyrReadCDB cdb(CVyrReadCDB::kDetectDocument, 0);
  if (!cdb.SetTransferLength(length)) return kVyrErrorFailed;
  return DriverExecRead(cdb.GetData(), buffer, length);
}

int32_t CVyrVS::ExecReadImage(CVyrImageRaster& image) {
  const uint32_t size = image.GetSize();
  if (size == 0) {
    LogError("CVyrVS::ExecReadImage image.GetSize()==0");
    return kVyrErrorFailed;
  }
  uint8_t* const data = image.GetPtr();
  if (data == nullptr) return kVyrErrorNullPointer;
  // No record means no callbacks: the first READ then answers their absence.
  const uint32_t limit = std::clamp<uint32_t>(GetMaxTransferLength(), 1, kMaxReadTransferLength);
  CVyrReadCDB cdb(kImageDataType, 0);
  uint32_t position = 0;
  uint32_t remaining = size;
  while (remaining != 0) {
    const uint32_t step = std::min(remaining, limit);
    if (!cdb.SetTransferLength(step)) return kVyrErrorFailed;
    const int32_t code = DriverExecRead(cdb.GetData(), data + position, step);
    if (code != kVyrSuccess) {
      ReportShortImage(remaining, step);
      return code;
    }
    position += step;
    remaining -= step;
  }
  return kVyrSuccess;
}

void CVyrVS::ReportShortImage(uint32_t remaining, uint32_t step) {
  const CVyrRequestSenseData reported = GetScannerSense();
  // Without ILI the scanner reported an error of its own: its sense data stay.
  if (reported.GetValueOr(CVyrRequestSenseData::ILI, 0) != 1) return;
  const uint32_t scannerResidue = reported.GetValueOr(CVyrRequestSenseData::Information, 0);
  CVyrRequestSenseData shortImage;
  if (shortImage.SetInformationBytes(ResidueOfImage(remaining, step, scannerResidue))) SetScannerSense(shortImage);
}

// ---------------------------------------------------------------- panel

int32_t CVyrVS::WritePanelData(const CVyrCdbData& value, const CVyrCdbData& mask) {
  if (mask.GetSize() != kPanelDataLength || value.GetSize() != kPanelDataLength) return kVyrErrorFailed;
  // The scanner's current bytes; the base leaves them zero.
  if (const int32_t code = ReadScannerEventStatus(); code != kVyrSuccess) return code;
  uint8_t panel[kPanelDataLength] = {};
  if (const int32_t code = GetScannerEventStatus(panel, sizeof(panel)); code != kVyrSuccess) return code;

  const uint8_t* const wanted = value.GetData();
  const uint8_t* const chosen = mask.GetData();
  for (uint32_t i = 0; i < kPanelDataLength; ++i) {
    const uint8_t merged = static_cast<uint8_t>((panel[i] & ~chosen[i]) | (wanted[i] & chosen[i]));
    panel[i] = merged & kPanelWritableMask[i];
  }
  CVyrSendCDB cdb;
  if (!cdb.SetValue(CVyrSendCDB::TransferDataType, CVyrReadCDB::kPanelData) || !cdb.SetTransferLength(kPanelDataLength))
    return kVyrErrorFailed;
  return DriverExecWrite(cdb.GetData(), panel, sizeof(panel));
}
