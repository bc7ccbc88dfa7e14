// Opening the scanner: what SetDriverInformation runs last.
//
// The open reads the scanner's INQUIRY and extended INQUIRY into the
// settings model and the read-control, filter-control and option-control
// pages of window 0 of both sides; each answer lands in the SCANNER copy and
// from there in the DRIVER copy, which the host's later commands overwrite.
// A scanner that was just reset answers the first scan-mode read with a unit
// attention (6/29h/00h); the pages are then read once more, never a third
// time. Last the family makes its output stage.
//
// The reads of one INQUIRY go into a buffer of the library's own and only
// then into the caller's, so a scanner never writes past what the caller
// asked for.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/blocks/VyrCommandBlocks.h"
#include "foundation/log/LogFile.h"
#include "scanner/VyrResultCodes.h"
#include "scanner/VyrVSLumo.h"

namespace {

// Byte 3 of the extended answer states how many bytes follow it.
constexpr uint32_t kExtendInquiryHeaderLength = 4;
constexpr uint32_t kExtendInquiryLengthByte = 3;

// The bytes of an extended answer the scanner says it gave: an older
// scanner answers fewer than were asked, and its header says so.
uint32_t StatedExtendInquiryLength(const uint8_t* answer, uint32_t asked) {
  if (asked < kExtendInquiryHeaderLength) return asked;
  const uint32_t stated = kExtendInquiryHeaderLength + answer[kExtendInquiryLengthByte];
  return std::min(asked, stated);
}

// The error texts of one kind of INQUIRY.
struct InquiryTexts {
  const char* makeFailed;  // null: a standard INQUIRY
  const char* lengthFailed;
  const char* sizeFailed;
  const char* readFailed;
};

// One INQUIRY of either kind: the CDB, then the answer into a buffer of the
// library's, then its bytes into the caller's (zeros where the scanner
// answered fewer).
int32_t ReadOneInquiry(CVyrVSBase& transport, const InquiryTexts& texts, uint8_t* buffer, uint32_t length) {
  if (buffer == nullptr && length != 0) return kVyrErrorNullPointer;
  CVyrInquiryCDB cdb;
  if (texts.makeFailed != nullptr && !cdb.MakeCDBEx()) {
    LogError("%s", texts.makeFailed);
    return kVyrErrorException;
  }
  if (!cdb.SetAllocationLength(length)) {
    LogError("%s", texts.lengthFailed);
    return kVyrErrorException;
  }
  // The transport wants a buffer also for an allocation length of 0.
  std::vector<uint8_t> answer;
  try {
    answer.assign(std::max<uint32_t>(length, 1), 0);
  } catch (const std::bad_alloc&) {
    LogError("%s", texts.sizeFailed);
    return kVyrErrorException;
  }
  if (const int32_t code = transport.DriverExecRead(cdb.GetData(), answer.data(), length); code != kVyrSuccess) {
    LogError(texts.readFailed, code);
    return code;
  }
  if (length != 0) std::memcpy(buffer, answer.data(), length);
  return kVyrSuccess;
}

constexpr InquiryTexts kInquiryTexts = {nullptr, "CVyrVSLumo::GetInquiry, SetAllocationLength failed",
                                        "CVyrVSLumo::GetInquiry, SetSize failed",
                                        "CVyrVSLumo::GetInquiry, ExecRead failed(%d)"};
constexpr InquiryTexts kExtendInquiryTexts = {
    "CVyrVSLumo::GetExtendInquiry, MakeCDBEx failed", "CVyrVSLumo::GetExtendInquiry, SetAllocationLength failed",
    "CVyrVSLumo::GetExtendInquiry, SetSize failed", "CVyrVSLumo::GetExtendInquiry, ExecRead failed(%d)"};

}  // namespace

// ---------------------------------------------------------------- OpenScanner

bool CVyrVSLumo::OpenScanner() {
  CLogFile::Printf("CVyrVSLumo::OpenScanner start");
  if (!GetInquiry()) {
    LogError("CVyrVSLumo::OpenScanner, GetInquiry() failed");
    return false;
  }
  if (!GetExtendInquiry()) {
    LogError("CVyrVSLumo::OpenScanner, GetExtendInquiry() failed");
    return false;
  }
  if (!GetScanMode()) {
    // A scanner that was reset reports it once, on the first command that
    // follows; the pages are read again then, and only then.
    if (!GetScannerSense().IsPowerOnReset()) {
      LogError("CVyrVSLumo::OpenScanner, GetScanMode() failed");
      return false;
    }
    CLogFile::Printf("CVyrVSLumo::OpenScanner, unit attention: GetScanMode() once more");
    if (!GetScanMode()) {
      LogError("CVyrVSLumo::OpenScanner, GetScanMode() failed again");
      return false;
    }
  }
  if (const int32_t code = ReplaceDriverProcess(); code != kVyrSuccess) {
    LogError("CVyrVSLumo::OpenScanner, ReplaceDriverProcess() failed(%d)", code);
    return false;
  }
  CLogFile::Printf("CVyrVSLumo::OpenScanner end");
  return true;
}

// ---------------------------------------------------------------- INQUIRY

bool CVyrVSLumo::GetInquiry() {
  CVyrInquiryData& scanner = m_InquiryData[SCANNER];
  if (!scanner.SetSize(kInquiryLength)) return false;
  if (const int32_t code = GetInquiry(scanner.GetPtr(), kInquiryLength); code != kVyrSuccess) {
    LogError("CVyrVSLumo::GetInquiry, GetInquiry failed(%d)", code);
    return false;
  }
  m_InquiryData[DRIVER] = scanner;
  return m_InquiryData[DRIVER].GetSize() != 0;
}

int32_t CVyrVSLumo::GetInquiry(uint8_t* buffer, uint32_t length) {
  return ReadOneInquiry(*this, kInquiryTexts, buffer, length);
}

int32_t CVyrVSLumo::GetExtendInquiry(uint8_t* buffer, uint32_t length) {
  return ReadOneInquiry(*this, kExtendInquiryTexts, buffer, length);
}

bool CVyrVSLumo::GetExtendInquiry() { return GetExtendInquiry(kExtendInquiryLength); }

bool CVyrVSLumo::GetExtendInquiry(uint32_t /*length*/) {
  if (ReadExtendInquiryInto(m_InquiryEx[SCANNER], kExtendInquiryLength) != kVyrSuccess) return false;
  // The bytes and the fallback values beside them (assignment takes the bytes only).
  m_InquiryEx[DRIVER] = m_InquiryEx[SCANNER];
  m_InquiryEx[SCANNER].CopyMembers(m_InquiryEx[DRIVER]);
  return m_InquiryEx[DRIVER].GetSize() != 0;
}

int32_t CVyrVSLumo::ReadExtendInquiryInto(CVyrInquiryExData& copy, uint32_t length) {
  // The copy changes only with a whole answer: a refused read leaves what
  // it held (and the model's sizes with it).
  std::vector<uint8_t> answer;
  try {
    answer.assign(std::max<uint32_t>(length, 1), 0);
  } catch (const std::bad_alloc&) {
    LogError("CVyrVSLumo::GetExtendInquiry, m_InquiryEx[SCANNER].SetSize(%u) failed", length);
    return kVyrErrorFailed;
  }
  if (const int32_t code = GetExtendInquiry(answer.data(), length); code != kVyrSuccess) {
    LogError("CVyrVSLumo::GetExtendInquiry, GetExtendInquiry failed(%d)", code);
    return code;
  }
  // Readers tell an older scanner's short answer by the size of the copy.
  const uint32_t stated = StatedExtendInquiryLength(answer.data(), length);
  if (stated == 0 || !copy.Copy(answer.data(), stated)) {
    LogError("CVyrVSLumo::GetExtendInquiry, m_InquiryEx[SCANNER].SetSize(%u) failed", stated);
    return kVyrErrorFailed;
  }
  return kVyrSuccess;
}

// ---------------------------------------------------------------- GET SCAN MODE

bool CVyrVSLumo::GetScanMode() {
  for (uint32_t page : {CVyrDefineScanModeData::kPageReadControl, CVyrDefineScanModeData::kPageFilterControl,
                        CVyrDefineScanModeData::kPageOptionControl}) {
    if (!GetScanModeEx(page)) return false;
  }
  return true;
}

bool CVyrVSLumo::GetScanModeEx(uint32_t page) {
  using Page = CVyrDefineScanModeData;
  CVyrWindowArray<CVyrDefineScanModeData>* family = nullptr;
  switch (page) {
    case Page::kPageReadControl:
      family = m_ReadControlData;
      break;
    case Page::kPageFilterControl:
      family = m_FilterControlData;
      break;
    case Page::kPageOptionControl:
      family = m_OptionControlData;
      break;
    case Page::kPage3A:
      break;
    default:
      LogError("ParamLength == 0 in DefineScanModeType %d at CVyrSetting::GetScanModeEx", static_cast<int>(page));
      return false;
  }
  for (uint32_t side : {FRONT, BACK}) {
    // Page 3Ah has one pair of blocks for both sides.
    CVyrDefineScanModeData* driver = &m_ScanMode3AData[DRIVER];
    CVyrDefineScanModeData* scanner = &m_ScanMode3AData[SCANNER];
    if (family != nullptr) {
      driver = family[FamilyIndex(CVyrSetting::DRIVER, side)].At(0);
      scanner = family[FamilyIndex(CVyrSetting::SCANNER, side)].At(0);
      if (driver == nullptr || scanner == nullptr ||
          family[FamilyIndex(CVyrSetting::RESAMPLING, side)].At(0) == nullptr)
        return false;
    }
    CVyrGetScanModeCDB cdb;
    if (!cdb.MakeCDB() || !cdb.SetPageCode(page) || !cdb.SetAllocationLength(kScanModeLength)) return false;
    if (!scanner->SetSize(kScanModeLength) || !scanner->SetPageCode(page)) return false;
    if (DriverExecRead(cdb.GetData(), scanner->GetPtr(), kScanModeLength) != kVyrSuccess) return false;
    *driver = *scanner;
    if (driver->GetSize() == 0) return false;
  }
  return true;
}
