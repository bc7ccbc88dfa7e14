// INQUIRY, the command entry, and the widths without the sensor's dummy
// pixels.
//
// The contact sensor of this family has dummy pixels at the left, in the
// middle and at the right of its line, which carry no image. The scanner
// counts them in every width it reports; the system cuts them from every
// image, so the widths the host sees and the model computes leave them out
// too.
//
// INQUIRY is answered without the command lock, so a host can ask while a
// long command (a SCAN) holds it. A standard INQUIRY goes to the scanner
// each time. The extended answer is made once: the scanner's 64 bytes (or
// more when the first host asks more) are read into a buffer of the
// library's, the widths reduced there, and that is kept under a lock of its
// own. Every host then gets the first bytes of it up to its length and
// zeros beyond, whatever length the first host asked.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/blocks/VyrCommandBlocks.h"
#include "foundation/log/LogFile.h"
#include "korrix/VyrVSKorrix.h"
#include "scanner/VyrCommandDump.h"
#include "scanner/VyrHostCdb.h"
#include "scanner/VyrResultCodes.h"
#include "settings/VyrGammaTable.h"
#include "settings/VyrSensorDummyPixels.h"

namespace {

constexpr uint8_t kOpInquiry = 0x12;
constexpr uint32_t kInquiryCdbLength = 6;
// The widths of the extended answer (big-endian, pixels at 600 dpi): the
// maximum width, the platen width and the image width.
constexpr uint32_t kBaseResolution = 600;
constexpr uint32_t kMaxWidthOffset = 20;
constexpr uint32_t kPlatenWidthOffset = 40;
constexpr uint32_t kImageWidthOffset = 48;

uint32_t ReadBE32(const uint8_t* bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

void WriteBE32(uint8_t* bytes, uint32_t value) {
  bytes[0] = static_cast<uint8_t>(value >> 24);
  bytes[1] = static_cast<uint8_t>(value >> 16);
  bytes[2] = static_cast<uint8_t>(value >> 8);
  bytes[3] = static_cast<uint8_t>(value);
}

// One width of the answer less the dummy pixels; a width of 0 (none
// reported) stays 0 unless `always`.
void ReduceWidth(std::vector<uint8_t>& answer, uint32_t offset, bool always, const char* text) {
  if (answer.size() < offset + 4) return;
  const uint32_t width = ReadBE32(answer.data() + offset);
  if (width == 0 && !always) return;
  const uint32_t reduced = VyrWidthLessDummyPixels(width, vyr::GetSensorVersion(), kBaseResolution);
  WriteBE32(answer.data() + offset, reduced);
  CLogFile::Printf(text, static_cast<int>(width), static_cast<int>(reduced));
}

}  // namespace

// ---------------------------------------------------------------- the command entry

int32_t CVyrVSKorrix::OnCommand(const uint8_t* cdb, uint32_t cdbLength, uint8_t* data, uint32_t dataLength) {
  if (cdb == nullptr || cdb[0] != kOpInquiry) return CVyrVSLumo::OnCommand(cdb, cdbLength, data, dataLength);
  try {
    CLogFile::Printf("CVyrVSKorrix::OnCommand Inquiry!");
    CVyrHostCdbScope hostCdb(cdb, cdbLength);
    const int32_t code = OnInquiry(cdb, data, dataLength);
    VyrDumpCommand("OnCommand(driver out)", cdb, data, dataLength);
    if (code != kVyrSuccess) {
      CLogFile::Printf("OnCommand(driver out): return value = %d", code);
      VyrDumpSense("OnCommand(driver out): SenseData(scanner)", GetScannerSense());
      VyrDumpSense("OnCommand(driver out): SenseData(driver)", m_RequestSense[DRIVER]);
    }
    return code;
  } catch (...) {
    LogError("unKnown throw error");
    return kVyrErrorException;
  }
}

// ---------------------------------------------------------------- INQUIRY

int32_t CVyrVSKorrix::OnInquiry(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  CVyrInquiryCDB inquiryCdb;
  VyrCopyCdb(inquiryCdb, cdb, kInquiryCdbLength);
  if (inquiryCdb.GetSize() != kInquiryCdbLength) {
    LogError("CVyrVSLumo::OnInquiry tmpInquiryCdb.Copy(lpCDB,tmpInquiryCdb.GetCDBLen() failed");
    return kVyrErrorFailed;
  }
  if (!inquiryCdb.IsCDBEx()) {
    const int32_t code = GetInquiry(data, length);
    if (code != kVyrSuccess) LogError("CVyrVSKorrix::OnInquiry, GetInquiry failed");
    return code;
  }
  return AnswerExtendInquiry(data, length);
}

int32_t CVyrVSKorrix::AnswerExtendInquiry(uint8_t* data, uint32_t length) {
  if (data == nullptr && length != 0) return kVyrErrorNullPointer;
  std::lock_guard<std::mutex> hold(m_InquiryDataLock);
  if (m_InquiryData.GetSize() == 0) {
    if (const int32_t code = FillInquiryCache(length); code != kVyrSuccess) return code;
  }
  const uint32_t copied = std::min(length, m_InquiryData.GetSize());
  if (length != 0) std::memset(data, 0, length);
  if (copied != 0) std::memcpy(data, m_InquiryData.GetData(), copied);
  return kVyrSuccess;
}

// Under m_InquiryDataLock.
int32_t CVyrVSKorrix::FillInquiryCache(uint32_t length) {
  const uint32_t asked = std::max(length, kMinCachedInquiryLength);
  std::vector<uint8_t> answer;
  try {
    answer.assign(asked, 0);
  } catch (const std::bad_alloc&) {
    LogError("this->m_InquiryData.SetSize(dwDataLen) == false");
    return kVyrErrorException;
  }
  if (const int32_t code = GetExtendInquiry(answer.data(), asked); code != kVyrSuccess) {
    LogError("CVyrVSKorrix::OnInquiry, GetExtendInquiry failed");
    return code;
  }
  // The sensor version decides the dummy pixels.
  if (const int32_t code = GetServiceData(); code != kVyrSuccess) {
    LogError("CVyrVSKorrix::OnInquiry, GetSensorVersion failed");
    return code;
  }
  ReduceWidth(answer, kMaxWidthOffset, true,
              "Reduce dummy pixels from InquiryEx width: original width=%d, new width=%d");
  ReduceWidth(answer, kPlatenWidthOffset, false,
              "Reduce dummy pixels from InquiryEx Platen Width: original width=%d, new width=%d");
  ReduceWidth(answer, kImageWidthOffset, false,
              "Reduce dummy pixels from InquiryEx width: original width=%d, new width=%d");
  if (!m_InquiryData.Copy(answer.data(), asked)) {
    LogError("this->m_InquiryData.SetSize(dwDataLen) == false");
    return kVyrErrorException;
  }
  return kVyrSuccess;
}

bool CVyrVSKorrix::GetExtendInquiry() {
  m_InquiryEx[SCANNER].SetAlternateFallbacks();
  return CVyrVSLumo::GetExtendInquiry(kExtendInquiryLength);
}

// ---------------------------------------------------------------- widths

uint32_t CVyrVSKorrix::GetWidthInPixels(uint32_t source, uint32_t side, uint32_t window) const {
  return VyrWidthLessDummyPixels(GetWidthInPixelsOfModel(source, side, window), vyr::GetSensorVersion(),
                                 GetXResolution(source, side, window));
}

uint32_t CVyrVSKorrix::GetMaxWidthInPixelsAtResolution(uint32_t source, uint32_t /*side*/, uint32_t /*window*/,
                                                       uint32_t resolution) const {
  return VyrWidthLessDummyPixels(GetMaxWidthInPixelsAtResolutionOfModel(source, resolution), vyr::GetSensorVersion(),
                                 resolution);
}
