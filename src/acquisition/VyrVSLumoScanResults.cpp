// The detection results the scanner computes while it feeds a sheet.
//
// Around every page the thread reads them with vendor READs and sends each
// down the pipeline as a pointer message between image-info start and
// image-info end. This family reads nothing before the image and, after
// it, auto size, paper size, margins and colour or gray (its slant entry
// only logs). A result the scanner has not decided yet is read again up to
// 11 times, 500 ms apart; then the last answer goes on. A duplex sheet of
// this family arrives in one stream, so its second side gets a second
// group of the same results: copies of the blocks read for the first, with
// no result READ of their own.
//
// The blocks are sized to what the READ transfers and read through the
// block engine's checked fields, so nothing is read past a block.
#include <iterator>
#include <new>

#include "acquisition/VyrVSLumoScan.h"
#include "foundation/blocks/VyrCommandBlocks.h"
#include "foundation/log/LogFile.h"
#include "scanner/VyrResultCodes.h"
#include "settings/VyrBlockFields.h"

using settingfields::FieldOf;

namespace {

constexpr uint32_t kPositionLoad = 1;
constexpr uint32_t kQualifierAutoSize = 0x00;
constexpr uint32_t kQualifierMargin = 0x01;
constexpr uint32_t kQualifierPaperSize = 0x04;
constexpr uint32_t kScanSideBack = 1;

// The lists of this family.
constexpr int32_t kBeforeImageList[] = {CVyrVSLumoScan::kResultNone};
constexpr int32_t kAfterImageList[] = {CVyrVSLumoScan::kResultAutoSize, CVyrVSLumoScan::kResultPaperSize,
                                       CVyrVSLumoScan::kResultMargin, CVyrVSLumoScan::kResultColorOrGray,
                                       CVyrVSLumoScan::kResultSlant};

bool AnyDiffers(const CVyrReadData& block, uint32_t firstField, uint32_t undecided) {
  for (uint32_t field = firstField; field < firstField + 4; ++field) {
    if (block.GetValueOr(field, undecided) != undecided) return true;
  }
  return false;
}

}  // namespace

// One READ result: what is sent, when its answer counts as decided, and
// the texts of its log lines.
struct CVyrVSLumoScan::ResultReader {
  uint32_t dataType;
  uint32_t qualifier;
  uint32_t tag;
  bool polled;
  bool (*decided)(const CVyrVSLumoScan& scan, const CVyrReadData& block);
  // Written into an undecided answer before the next try.
  void (*undecided)(CVyrReadData& block);
  const char* sizingFailed;
  const char* readFailed;  // with the code; null: the end text is logged instead
  const char* messageFailed;
  const char* pushFailed;
  const char* endText;  // null: none
};

// ---------------------------------------------------------------- ReadInformation

bool CVyrVSLumoScan::ReadInformation(bool afterImage) {
  bool errorFlag = false;
  m_bReadNow = true;
  int32_t code = afterImage ? ReadResultsAfterImage(errorFlag, true) : PushDetectResultsBeforeImage(errorFlag);
  if (code == kVyrSuccess && IsCombinedDuplex()) {
    // The second side of the combined stream: the same results again.
    m_bReadNow = false;
    code = afterImage ? ReadResultsAfterImage(errorFlag, false) : PushDetectResultsBeforeImage(errorFlag);
    if (code != kVyrSuccess) errorFlag = true;
  }
  m_bReadNow = true;
  if (code == kVyrSuccess || !errorFlag) return true;
  return ScannerError();
}

int32_t CVyrVSLumoScan::ReadResultsAfterImage(bool& errorFlag, bool askReadiness) {
  if (const int32_t code = PushImageInfoStart(); code != kVyrSuccess) {
    errorFlag = true;
    return code;
  }
  int32_t code = PushDetectResultsAfterImage();
  // Not ready for the next sheet: the page stays open, and the error the
  // readiness test sent ends the batch.
  if (askReadiness && CheckScannerReadyToNextRead() == 0) return kVyrErrorUnlisted;
  const int32_t endCode = PushImageInfoEnd();
  if (code == kVyrSuccess) code = endCode;
  if (code != kVyrSuccess) errorFlag = true;
  return code;
}

bool CVyrVSLumoScan::ReadInformationBeforeImage() {
  if (!m_bBackSideFirst && !CheckDataInScanner()) {
    if (!ScannerError()) FailScan("CVyrVSLumo::ScannerError() error");
    return true;
  }
  if (!ReadInformation(false)) {
    LogError("CVyrVSLumo::ReadInformationBeforeImage, ReadInformation(false) failed");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- lists

int32_t CVyrVSLumoScan::RunDetectResultList(const int32_t* ids, uint32_t count, bool& errorFlag) {
  for (uint32_t i = 0; i < count; ++i) {
    if (const int32_t code = PushDetectResult(ids[i]); code != kVyrSuccess) {
      errorFlag = true;
      return code;
    }
  }
  return kVyrSuccess;
}

int32_t CVyrVSLumoScan::PushDetectResultsAfterImage() {
  bool errorFlag = false;
  if (const int32_t code = RunDetectResultList(kAfterImageList, std::size(kAfterImageList), errorFlag);
      code != kVyrSuccess)
    return code;
  // The panel's buttons, for the stop button and the continue-scan answers.
  return ReadScannerEventStatus();
}

int32_t CVyrVSLumoScan::PushDetectResultsBeforeImage(bool& errorFlag) {
  return RunDetectResultList(kBeforeImageList, std::size(kBeforeImageList), errorFlag);
}

int32_t CVyrVSLumoScan::PushDetectResult(int32_t id) {
  int32_t code = kVyrSuccess;
  switch (id) {
    case kResultNone:
      break;
    case kResultAutoSize:
      code = PushAutoSizeResult();
      break;
    case kResultMargin:
      code = PushMarginResult();
      break;
    case kResultBlankPaper:
      code = PushBlankPaperResult();
      break;
    case kResultPatchcode:
      code = PushPatchcodeResult();
      break;
    case kResultColorOrGray:
      code = PushDetectColorOrGray();
      break;
    case kResultPaperSize:
      code = PushPaperSize();
      break;
    case kResultSlant:
      code = PushDetectSlant();
      break;
    case kResultImprinter:
      code = PushImprinterResult();
      break;
    case kResultMarginAndWait:
      code = PushMarginResultAndWait();
      break;
    case kResultLampOffImage:
      code = PushLampOffImageResult();
      break;
    case kResultMicrWaveform:
      code = PushMicrWaveformResult();
      break;
    default:
      LogError("CVyrVSLumo::PushDetectResult, unknown DetectResultID(%d)", id);
      return kVyrErrorUnlisted;
  }
  if (code != kVyrSuccess) LogError("CVyrVSLumo::PushDetectResult failed(id=%d, iErr=%d)", id, code);
  return code;
}

// ---------------------------------------------------------------- framing

int32_t CVyrVSLumoScan::PushImageInfoStart() {
  auto* message = new (std::nothrow) CVyrMsg(VYR_MSG_IMAGEINFO_START);
  if (message == nullptr) {
    LogError("CVyrVSLumo::PushImageInfoStart msg==NULL");
    return kVyrErrorFailed;
  }
  if (!PushToScanQueue(message)) {
    LogError("CVyrVSLumo::PushImageInfoStart push failed");
    return kVyrErrorFailed;
  }
  return kVyrSuccess;
}

int32_t CVyrVSLumoScan::PushImageInfoEnd() {
  CVyrErrorMsg* copy = nullptr;
  if (m_bPushImageThenError && m_pErrMsgForContinueScan.IsValid()) {
    // The page kept with its error carries a copy of it.
    copy = new (std::nothrow) CVyrErrorMsg();
    if (copy == nullptr) {
      LogError("CVyrVSLumo::PushImageInfoEnd pErrMsg==NULL");
      return kVyrErrorFailed;
    }
    copy->SetSenseData(m_pErrMsgForContinueScan->GetSenseData());
  }
  auto* message = new (std::nothrow) CVyrImageInfoEndMsg(copy);
  if (message == nullptr) {
    delete copy;
    LogError("CVyrVSLumo::PushImageInfoEnd msg==NULL");
    return kVyrErrorFailed;
  }
  if (!PushToScanQueue(message)) {
    LogError("CVyrVSLumo::PushImageInfoEnd push failed");
    return kVyrErrorFailed;
  }
  return kVyrSuccess;
}

// ---------------------------------------------------------------- the sheet and the batch

bool CVyrVSLumoScan::IsNoPaper(const CVyrRequestSenseData& sense) {
  return sense.IsSenseCode(CVyrRequestSenseData::kKeyMediumError, CVyrRequestSenseData::kCodeMediumNotPresent) ||
         sense.IsSenseCode(CVyrRequestSenseData::kKeyIllegalRequest, CVyrRequestSenseData::kCodeMediumNotPresent);
}

bool CVyrVSLumoScan::CheckDataInScanner() {
  CLogFile::Printf("CVyrVSLumo::CheckDataInScanner start");
  if (SendObjectPosition(kPositionLoad) != kVyrSuccess) {
    if (!IsNoPaper(GetScannerSense())) {
      CLogFile::Printf("CVyrVSLumo::CheckDataInScanner, data does not exist");
      return false;
    }
    // An empty feeder is reported by the READ that follows.
    CLogFile::Printf("CVyrVSLumo::CheckDataInScanner, IsNoPages");
  }
  CLogFile::Printf("CVyrVSLumo::CheckDataInScanner end");
  return true;
}

bool CVyrVSLumoScan::IsScanPagesEnd() {
  if (m_bMultiStream == 0 && IsDuplexScan() && !m_bBackSideFirst) return false;
  const uint32_t hostSide = GetFirstPresentSide(CVyrSetting::DRIVER);
  const CVyrDefineScanModeData* hostPage = ReadControlAt(CVyrSetting::DRIVER, hostSide, 0);
  if (FieldOf(hostPage, CVyrDefineScanModeData::Batch) == 0) return true;
  const uint32_t scannerSide = GetWindowCount(CVyrSetting::SCANNER, FRONT) != 0 ? FRONT : BACK;
  const bool platen = FieldOf(ReadControlAt(CVyrSetting::DRIVER, scannerSide, 0), CVyrDefineScanModeData::Platen) != 0;
  if (platen && GetManualFeed() == 0) return true;
  const uint32_t maximum = FieldOf(hostPage, CVyrDefineScanModeData::MaximumNumberOfDocumentsInBatchMode);
  if (maximum == 0) return false;
  if (static_cast<int32_t>(static_cast<int16_t>(maximum)) == static_cast<int32_t>(m_nBatchPageCount)) return true;
  ++m_nBatchPageCount;
  return false;
}

bool CVyrVSLumoScan::IsBackSideImage() const { return m_bMultiStream != 0 ? IsDuplexScan() : m_bBackSideFirst; }

void CVyrVSLumoScan::ClearReadResults() {
  for (CVyrReadData* block :
       {&m_readAutoSizeResult, &m_readDataMarginResult, &m_readColorBinaryResult, &m_readFurtherResult1,
        &m_readFurtherResult2, &m_readDataPaperSizeResult, &m_readFurtherResult3})
    block->SetSize(0);
  m_LampOffImage.Clear();
}

// ---------------------------------------------------------------- reading one result

int32_t CVyrVSLumoScan::ReadAndPushResult(const ResultReader& reader, CVyrReadData& block, bool readNow) {
  if (readNow) {
    CVyrReadCDB cdb;
    if (!cdb.SetDataType(reader.dataType, reader.qualifier)) return kVyrErrorFailed;
    block.SetSize(0);
    if (!block.SetSize(cdb.GetTransferLength())) {
      LogError("%s", reader.sizingFailed);
      return kVyrErrorFailed;
    }
    const uint32_t tries = reader.polled ? kResultReads : 1;
    for (uint32_t attempt = 1; attempt <= tries; ++attempt) {
      if (const int32_t code = DriverExecRead(cdb.GetData(), block.GetPtr(), block.GetSize()); code != kVyrSuccess) {
        // A reader without a READ text ends quietly with its end line.
        if (reader.readFailed != nullptr) {
          LogError(reader.readFailed, code);
        } else if (reader.endText != nullptr) {
          CLogFile::Printf("%s", reader.endText);
        }
        return code;
      }
      if (!reader.polled || reader.decided(*this, block)) break;
      if (reader.undecided != nullptr) reader.undecided(block);
      if (attempt < tries) WaitMilliseconds(kResultPauseMs);
    }
  }
  return PushResultCopy(reader, block);
}

int32_t CVyrVSLumoScan::PushResultCopy(const ResultReader& reader, const CVyrReadData& block) {
  // The message owns a copy, so the block can be read again for the next sheet.
  auto* copy = new (std::nothrow) CVyrReadData(block);
  auto* message = new (std::nothrow) CVyrTagPtrMsg<CVyrReadData>(reader.tag, copy);
  if (message == nullptr) {
    delete copy;
    LogError("%s", reader.messageFailed);
    return kVyrErrorFailed;
  }
  if (!PushToScanQueue(message)) {
    LogError("%s", reader.pushFailed);
    return kVyrErrorFailed;
  }
  if (reader.endText != nullptr) CLogFile::Printf("%s", reader.endText);
  return kVyrSuccess;
}

bool CVyrVSLumoScan::IsColorOrGrayDecided(const CVyrReadData& block) const {
  const auto decided = [&block](uint32_t field) {
    return block.GetValueOr(field, kUndecidedColorOrGray) != kUndecidedColorOrGray;
  };
  if (IsDuplexScan()) return decided(CVyrReadData::DCGResultFront) && decided(CVyrReadData::DCGResultBack);
  const bool back = GetScanSide(CVyrSetting::SCANNER) == kScanSideBack;
  return decided(back ? CVyrReadData::DCGResultBack : CVyrReadData::DCGResultFront);
}

// ---------------------------------------------------------------- the readers

int32_t CVyrVSLumoScan::PushAutoSizeResult() {
  CLogFile::Printf("CVyrVSLumo::PushAutoSizeResult() start");
  if (!IsAutoSize(CVyrSetting::SCANNER, FRONT, 0) && !IsAutoSize(CVyrSetting::SCANNER, BACK, 0)) {
    CLogFile::Printf("CVyrVSLumo::PushAutoSizeResult() exit");
    return kVyrSuccess;
  }
  static const ResultReader reader = {
      CVyrReadCDB::kDetectionResult,
      kQualifierAutoSize,
      VYR_AUTO_SIZE_RESULT,
      true,
      [](const CVyrVSLumoScan&, const CVyrReadData& block) {
        return AnyDiffers(block, CVyrReadData::AutoSizeUpperLeftX, kUndecidedSize);
      },
      nullptr,
      "CVyrVSLumo::PushAutoSizeResult m_readAutoSizeResult.SetSize(readCDB.GetTransferLength()) failed",
      "CVyrVSLumo::PushAutoSizeResult, ExecRead failed(%d)",
      "CVyrVSLumo::PushAutoSizeResult msg==NULL",
      "CVyrVSLumo::PushAutoSizeResult m_qScanImage.Push((CVyrMsg *)msg) failed",
      "CVyrVSLumo::PushAutoSizeResult() end"};
  return ReadAndPushResult(reader, m_readAutoSizeResult, m_bReadNow);
}

int32_t CVyrVSLumoScan::PushMarginResultAndWait() {
  CLogFile::Printf("CVyrVSLumo::PushMarginResultAndWait() start");
  static const ResultReader reader = {
      CVyrReadCDB::kDetectionResult,
      kQualifierMargin,
      VYR_MARGIN_RESULT,
      true,
      [](const CVyrVSLumoScan&, const CVyrReadData& block) {
        return AnyDiffers(block, CVyrReadData::MarginLeft, kUndecidedMargin);
      },
      nullptr,
      "CVyrVSLumo::PushMarginResultAndWait m_readDataMarginResult.SetSize(readCDB.GetTransferLength()) failed",
      "CVyrVSLumo::PushMarginResultAndWait, ExecRead failed(%d)",
      "CVyrVSLumo::PushMarginResultAndWait msg==NULL",
      "CVyrVSLumo::PushMarginResultAndWait m_qScanImage.Push((CVyrMsg *)msg) failed",
      "CVyrVSLumo::PushMarginResultAndWait() end"};
  return ReadAndPushResult(reader, m_readDataMarginResult, m_bReadNow);
}

int32_t CVyrVSLumoScan::PushMarginResult() {
  CLogFile::Printf("CVyrVSLumo::PushMarginResult() start");
  static const ResultReader reader = {
      CVyrReadCDB::kDetectionResult,
      kQualifierMargin,
      VYR_MARGIN_RESULT,
      false,
      nullptr,
      nullptr,
      "CVyrVSLumo::PushMarginResult m_readDataMarginResult.SetSize(readCDB.GetTransferLength()) failed",
      nullptr,
      "CVyrVSLumo::PushMarginResult msg==NULL",
      "CVyrVSLumo::PushMarginResult m_qScanImage.Push((CVyrMsg *)msg) failed",
      "CVyrVSLumo::PushMarginResult() end"};
  // Read once; a failed READ pushes nothing and its code ends the list.
  return ReadAndPushResult(reader, m_readDataMarginResult, m_bReadNow);
}

int32_t CVyrVSLumoScan::PushPaperSize() {
  CLogFile::Printf("CVyrVSLumo::PushPaperSize() start");
  if (!DoReadPaperSize()) {
    CLogFile::Printf("CVyrVSLumo::PushPaperSize() exit since !DoReadPaperSize()");
    return kVyrSuccess;
  }
  static const ResultReader reader = {
      CVyrReadCDB::kDetectionResult, kQualifierPaperSize, VYR_DETECT_PAPER_SIZE_RESULT, true,
      [](const CVyrVSLumoScan&, const CVyrReadData& block) {
        return block.GetValueOr(CVyrReadData::AutoSizeLength, kUndecidedSize) != kUndecidedSize;
      },
      // A length never decided reaches the pipeline as the largest length.
      [](CVyrReadData& block) { block.SetValue(CVyrReadData::AutoSizeLength, kPaperLengthNeverDecided); },
      "CVyrVSLumo::PushPaperSize m_readDataPaperSizeResult.SetSize(readCDB.GetTransferLength()) failed",
      "CVyrVSLumo::PushPaperSize, ExecRead failed(%d)", "CVyrVSLumo::PushPaperSize msg==NULL",
      "CVyrVSLumo::PushPaperSize m_qScanImage.Push((CVyrMsg *)msg) failed", "CVyrVSLumo::PushPaperSize() end"};
  if (m_bReadNow) CLogFile::Printf("get paper length start");
  const int32_t code = ReadAndPushResult(reader, m_readDataPaperSizeResult, m_bReadNow);
  if (m_bReadNow) CLogFile::Printf("get paper length end");
  return code;
}

int32_t CVyrVSLumoScan::PushDetectColorOrGray() {
  CLogFile::Printf("CVyrVSLumo::PushDetectColorOrGray() start");
  const CVyrDefineScanModeData* option = OptionControlAt(CVyrSetting::SCANNER, GetScanSideIndex(), 0);
  if (FieldOf(option, CVyrDefineScanModeData::AutoColor) == 0) {
    CLogFile::Printf("CVyrVSLumo::PushDetectColorOrGray() exit");
    return kVyrSuccess;
  }
  static const ResultReader reader = {
      CVyrReadCDB::kColorOrGray,
      0,
      VYR_DETECT_COLOR_OR_GRAY_RESULT,
      true,
      [](const CVyrVSLumoScan& scan, const CVyrReadData& block) { return scan.IsColorOrGrayDecided(block); },
      nullptr,
      "CVyrVSLumo::PushDetectColorOrGray, m_readColorBinaryResult.SetSize(readCDB.GetTransferLength()) failed",
      "CVyrVSLumo::PushDetectColorOrGray, ExecRead failed(%d)",
      "CVyrVSLumo::PushDetectColorOrGray msg==NULL",
      "CVyrVSLumo::PushDetectColorOrGray m_qScanImage.Push((CVyrMsg *)msg) failed",
      nullptr};
  // With the back read first the block read last is sent again.
  return ReadAndPushResult(reader, m_readColorBinaryResult, m_bReadNow && !m_bBackSideFirst);
}

int32_t CVyrVSLumoScan::LogOnlyResult(const char* start, const char* exit) {
  CLogFile::Printf("%s", start);
  CLogFile::Printf("%s", exit);
  return kVyrSuccess;
}

int32_t CVyrVSLumoScan::PushBlankPaperResult() {
  return LogOnlyResult("CVyrVSLumo::PushBlankPaperResult() start", "CVyrVSLumo::PushBlankPaperResult() exit");
}

int32_t CVyrVSLumoScan::PushPatchcodeResult() {
  return LogOnlyResult("CVyrVSLumo::PushPatchcodeResult() start", "CVyrVSLumo::PushPatchcodeResult() exit");
}

int32_t CVyrVSLumoScan::PushDetectSlant() {
  return LogOnlyResult("CVyrVSLumo::PushDetectSlant() start", "CVyrVSLumo::PushDetectSlant() exit");
}

int32_t CVyrVSLumoScan::PushLampOffImageResult() {
  return LogOnlyResult("CVyrVSLumo::PushLampOffImageResult start", "CVyrVSLumo::PushLampOffImageResult exit");
}

// The imprinter strings are read with the family's imprinter results;
// until then they add nothing (they are not on this family's lists). The
// MICR waveform is read in VyrVSLumoScanReaders.cpp.
int32_t CVyrVSLumoScan::PushImprinterResult() {
  CLogFile::Printf("CVyrVSLumo::PushImprinterResult, not available");
  return kVyrSuccess;
}

// ---------------------------------------------------------------- why the paper length is read

bool CVyrVSLumoScan::DoReadPaperSize() const {
  if (IsAutoSize(CVyrSetting::SCANNER, FRONT, 0) || IsAutoSize(CVyrSetting::SCANNER, BACK, 0)) return true;
  for (uint32_t side = FRONT; side <= BACK; ++side) {
    if (DoDeskewInScanner(side)) continue;
    for (uint32_t window = 0; window < GetWindowCount(CVyrSetting::DRIVER, side); ++window) {
      const SCANFILTERSETTINGS* record = GetDriverFilterFieldsV1(side, window);
      if (record != nullptr && (record->nDeskew & kDeskewAsked) != 0) return true;
    }
  }
  if (IsFourPointDetectionNeeded(FRONT) || IsFourPointDetectionNeeded(BACK)) return true;
  const uint32_t first = GetWindowCount(CVyrSetting::SCANNER, FRONT) != 0 ? FRONT : BACK;
  if (const SCANFILTERSETTINGS* record = GetDriverFilterFieldsV1(first, 0)) {
    const int32_t angle = record->nFeedingAngle;
    // bFeedingBackward, the word after the feeding angle.
    if (record->reserved164 != 0 || angle == 90 || angle == 180 || angle == 270) return true;
  }
  for (uint32_t side = FRONT; side <= BACK; ++side) {
    for (uint32_t window = 0; window < GetWindowCount(CVyrSetting::DRIVER, side); ++window) {
      const SCANFILTERSETTINGS* record = GetDriverFilterFieldsV1(side, window);
      if (record != nullptr && (record->dwFlags16 & kFlag16RemoveShadow) != 0) return true;
    }
  }
  return false;
}
