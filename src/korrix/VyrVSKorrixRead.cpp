// The READs the family answers itself, the flatbed poll before a window on
// the platen, and the correction of a page's image information.
//
// A flatbed scanner measures its glass after it starts, and reports a
// platen size of 0 until then; windows on the platen are checked against
// that size, so the first such window waits until the scanner knows it:
// up to 20 polls (a detect-document READ, then the extended INQUIRY) half a
// second apart, once per object. Scanners before revision 2 and the
// simulation mode report no platen and are never polled.
#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "foundation/blocks/VyrCommandBlocks.h"
#include "foundation/log/LogFile.h"
#include "korrix/VyrVSKorrix.h"
#include "scanner/VyrHostCdb.h"
#include "scanner/VyrResultCodes.h"

namespace {

constexpr uint32_t kReadCdbLength = 10;
constexpr uint32_t kScannedAreaQualifier = 0x65;
// The first character of the product revision level (INQUIRY byte 32):
// revisions before "2" have no platen to poll.
constexpr uint32_t kRevisionByte = 32;
constexpr int8_t kFirstPlatenRevision = '2';
// The detect-document READ of the poll answers one byte, which the poll
// does not look at.
constexpr uint32_t kDetectDocumentLength = 1;
// The least height of a page that may be cut later: 1 cm.
constexpr int64_t kTenthMillimetresPerInch = 254;
constexpr int64_t kTenthMillimetresOfLeastHeight = 100;

int32_t AnswerZeros(uint8_t* data, uint32_t length) {
  if (data != nullptr && length != 0) std::memset(data, 0, length);
  return kVyrSuccess;
}

int64_t EvenDown(int64_t lines) { return lines - lines % 2; }

}  // namespace

// ---------------------------------------------------------------- READ

int32_t CVyrVSKorrix::OnRead(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  CVyrReadCDB readCdb;
  VyrCopyCdb(readCdb, cdb, kReadCdbLength);
  if (readCdb.GetSize() != kReadCdbLength) {
    LogError("CVyrVSKorrix::OnRead readCdb.Copy(lpCDB,readCdb.GetCDBLen()) failed");
    return kVyrErrorFailed;
  }
  if (readCdb.GetTransferDataType() == CVyrReadCDB::kDetectionResult &&
      readCdb.GetDataTypeQualifier() == kScannedAreaQualifier)
    return ReadScannedArea(cdb, data, length);
  return CVyrVSLumo::OnRead(cdb, data, length);
}

int32_t CVyrVSKorrix::ReadScannedArea(const uint8_t* /*cdb*/, uint8_t* data, uint32_t length) {
  if (m_DriverProcess.IsNull()) return kVyrErrorUnlisted;
  return m_DriverProcess->ReadScannedArea(data, length);
}

int32_t CVyrVSKorrix::OnReadDetectResult(const uint8_t*, uint8_t* data, uint32_t length) {
  return AnswerZeros(data, length);
}

int32_t CVyrVSKorrix::OnReadColorBinaryResult(const uint8_t*, uint8_t* data, uint32_t length) {
  if (m_DriverProcess.IsNull()) return kVyrErrorUnlisted;
  return AnswerZeros(data, length);
}

// ---------------------------------------------------------------- SET WINDOW and the flatbed

int32_t CVyrVSKorrix::OnSetWindow(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  // The flatbed's questions to the scanner wait for the batch, like the window itself.
  if (IsRefusedDuringBatch("CVyrVSKorrix::OnSetWindow")) return RefuseCommandDuringBatch();
  if (IsPlatenSelected()) {
    if (const int32_t code = GetFlatbedInformation(); code != kVyrSuccess) return code;
  }
  return CVyrVSLumo::OnSetWindow(cdb, data, length);
}

int32_t CVyrVSKorrix::GetFlatbedInformation() {
  if (m_bFlatbedInformationRead) return kVyrSuccess;
  const CVyrInquiryData& inquiry = CVyrSetting::m_InquiryData[SCANNER];
  // An answer without a revision level is taken for an old one.
  const int8_t revision =
      inquiry.GetSize() > kRevisionByte ? static_cast<int8_t>(inquiry.GetData()[kRevisionByte]) : int8_t{0};
  if (IsSimulationMode() != 0 || revision < kFirstPlatenRevision) {
    m_bFlatbedInformationRead = true;
    return kVyrSuccess;
  }
  for (uint32_t poll = 0; poll < kFlatbedPollTries; ++poll) {
    uint8_t answer[kDetectDocumentLength] = {};
    if (const int32_t code = ReadDetectDocument(answer, sizeof(answer)); code != kVyrSuccess) return code;
    if (!GetExtendInquiry()) return kVyrErrorUnlisted;
    // An answer of 44 bytes or fewer has no platen fields: the fallback
    // platen size stands in for them.
    const CVyrInquiryExData& extended = m_InquiryEx[SCANNER];
    if (extended.GetPlatenWidth() != 0 && extended.GetPlatenLength() != 0) {
      m_bFlatbedInformationRead = true;
      return kVyrSuccess;
    }
    WaitMilliseconds(kFlatbedPollWaitMs);
  }
  // The next platen window polls again.
  LogError("CVyrVSKorrix::GetFlatbedInformation, no platen size after %u polls", kFlatbedPollTries);
  return kVyrSuccess;
}

// ---------------------------------------------------------------- image information

bool CVyrVSKorrix::CompleteImageInfo(VYRIMAGEINFO& info, uint32_t side) const {
  const uint32_t sync = static_cast<uint32_t>(info.lSync);
  if (sync == 0 || sync > GetMaxTransferLength()) {
    LogError("CVyrVSKorrix::CreateImageInfo, a line of %u bytes does not fit one transfer", sync);
    return false;
  }
  int64_t height = std::max<int64_t>(info.lHeight, 0);
  // A page the software cuts or deskews later is read at least 1 cm high.
  const bool deskew = (GetDeskew(DRIVER, side, 0) & 1u) != 0;
  if (IsAutoSize(SCANNER, side, 0) || deskew) {
    const int64_t least =
        EvenDown(int64_t{info.lYResolution} * kTenthMillimetresOfLeastHeight / kTenthMillimetresPerInch);
    height = std::max(height, least);
  }
  height = EvenDown(height);
  if (height == 0) {
    CLogFile::Printf("Height needs at least two lines.");
    height = 2;
  }
  info.lHeight = static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX - 1));
  CLogFile::Printf(
      "%s : Width=%d, Height=%d, Sync=%d, Bps=%d, Spp=%d, XRes=%d, YRes=%d, Order=%d, Image=%016" PRIXPTR "h, Size=%d",
      "CreateImageRasterObject", info.lWidth, info.lHeight, info.lSync, info.lBps, info.lSpp, info.lXResolution,
      info.lYResolution, info.lRGBOrder, reinterpret_cast<uintptr_t>(info.lpData), static_cast<int>(info.ullDataSize));
  return true;
}
