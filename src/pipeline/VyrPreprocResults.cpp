// The scanner's detection results in the preprocess stage: each raw result
// block becomes the system's result record and is attached to the page
// image of the current order, so that the results travel inside the image.
//
// Every block field is read with a fallback of 0, so a block shorter than
// its fields reads nothing past its bytes.
#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/blocks/VyrDataBlocks.h"
#include "foundation/log/LogFile.h"
#include "pipeline/PreprocResultRecords.h"
#include "pipeline/VyrPreprocImageProcess.h"
#include "settings/VyrBlockFields.h"
#include "settings/VyrSetting.h"

using preprocrecords::EnsurePatchcodeResult;
using settingfields::FieldOf;

namespace {

// A 32-bit block value as the signed coordinate it is.
int32_t Signed(const CVyrReadData& data, uint32_t id) { return static_cast<int32_t>(data.GetValueOr(id, 0)); }

// A difference of two coordinates, wrapped to 32 bits as the records keep it.
int32_t Difference(int32_t a, int32_t b) {
  // Subtracting as unsigned avoids signed overflow, which is undefined in C++. With a = 7FFFFFFFh
  // and b = -1 the result wraps to 80000000h, read back as -2147483648, where a plain int
  // subtraction could do anything.
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// The payload of a pointer message of type T, taken over; null when the
// message carries none (or another type).
template <class T>
std::unique_ptr<T> TakePayload(CVyrMsg* msg) {
  // The cast yields null for a null message as well as for one of another type, so the single test
  // below covers both.
  auto* pointerMsg = dynamic_cast<CVyrTagPtrMsg<T>*>(msg);
  // A message that does not own its block is refused: wrapping a borrowed block in a unique_ptr
  // would free memory that belongs to someone else. The message itself is left for the caller to
  // delete.
  if (pointerMsg == nullptr || !pointerMsg->IsOwner()) return nullptr;
  return std::unique_ptr<T>(pointerMsg->Detach());
}

// Goes through uintptr_t so that the value matches the %016llX format of the log whatever the
// pointer width. The pointer is not dereferenced.
unsigned long long Address(const void* pointer) {
  return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace

// Ownership of `msg` passes in here and on to the chosen handler, and every path deletes it,
// whether or not it carried a usable block. The caller must not touch the message afterwards. A
// new case has to keep this up, either through TakeReadData or with its own delete.
void CVyrPreprocImageProcess::OnResult(uint32_t tag, CVyrMsg* msg) {
  switch (tag) {
    case VYR_AUTO_SIZE_RESULT:
      return OnAutoSizeResult(msg);
    case VYR_MARGIN_RESULT:
      return OnMarginResult(msg);
    case VYR_IMPRINTED_STRING:
      return OnImprinterResult(msg);
    case VYR_DETECT_COLOR_OR_GRAY_RESULT:
      return OnDetectColorOrGrayResult(msg);
    case VYR_DETECT_SLANT_RESULT:
      return OnDetectSlantResult(msg);
    case VYR_DETECT_PAPER_SIZE_RESULT:
      return OnDetectPaperSize(msg);
    case VYR_DETECT_BLANK_PAPER_RESULT:
      return OnDetectBlankPaperResult(msg);
    case VYR_DETECT_PATCHCODE_RESULT:
      return OnDetectPatchcodeResult(msg);
    case VYR_LAMP_OFF_IMAGE_RESULT:
      return OnLampOffImageResult(msg);
    case VYR_MICR_WAVEFORM_RESULT:
      return OnMicrWaveformResult(msg);
    default:
      // No handler takes an unknown tag, so the message has to be freed here or it would leak.
      delete msg;
      return;
  }
}

// Common entry of the handlers whose payload is a CVyrReadData. It consumes the message and
// returns a raw pointer that the caller owns, so each handler wraps it in a unique_ptr at once. A
// missing block is logged here under the caller's name, which is why the handlers just return on
// null.
CVyrReadData* CVyrPreprocImageProcess::TakeReadData(CVyrMsg* msg, const char* caller) {
  std::unique_ptr<CVyrReadData> data = TakePayload<CVyrReadData>(msg);
  // The block has to be detached before this delete, since the message would otherwise still own
  // it. The delete comes before the null test so that a message without a block is freed too.
  delete msg;
  if (data == nullptr) LogError("CVyrPreprocImageProcess::%s, the message carries no result block", caller);
  return data.release();
}

// Gives the page image of the order in m_QueueSide, calling InitMPageImage first because a result
// may need the page before anything else has asked for it. The pointer is borrowed from
// m_PageImage and must not be deleted. On null the failure is already logged and the handlers drop
// their result.
CVyrImageRasterAndInformation* CVyrPreprocImageProcess::CurrentPageForResult() {
  const uint32_t order = static_cast<uint32_t>(m_QueueSide);
  if (!InitMPageImage(order)) {
    LogError("InitMPageImage(%s)", GetOrderName(order));
    return nullptr;
  }
  return m_PageImage[order].Get();
}

// Unlike the other results, this one is kept in m_AutoSizeResult for its order and is not set on
// the page here. ClearRescanSettings resets that entry.
void CVyrPreprocImageProcess::OnAutoSizeResult(CVyrMsg* msg) {
  CLogFile::Printf("CVyrPreprocImageProcess::OnAutoSizeResult start");
  std::unique_ptr<CVyrReadData> data(TakeReadData(msg, "OnAutoSizeResult"));
  if (data == nullptr) return;
  // This is a reference into the member array, so the values are stored as they are assigned and
  // remain even if the page cannot be prepared below.
  AUTOSIZERESULT& result = m_AutoSizeResult[m_QueueSide];
  // Resetting the whole record first keeps values of an earlier page from surviving in any field
  // that is not assigned below.
  result = AUTOSIZERESULT{};
  result.UpperLeftX = Signed(*data, CVyrReadData::AutoSizeUpperLeftX);
  result.UpperLeftY = Signed(*data, CVyrReadData::AutoSizeUpperLeftY);
  result.Width = Signed(*data, CVyrReadData::AutoSizeWidth);
  result.Length = Signed(*data, CVyrReadData::AutoSizeLength);
  CLogFile::Printf("AutoSizeResult: UpperLeftX=%d, UpperLeftY=%d, Width=%d, Length=%d", result.UpperLeftX,
                   result.UpperLeftY, result.Width, result.Length);
  if (CurrentPageForResult() == nullptr) return;
  SetCutOutFlag();
  CLogFile::Printf("CVyrPreprocImageProcess::OnAutoSizeResult end");
}

// The scanner may cut the page to its auto-size result itself; the steps
// of such a page are then decided by the filter's own queries, so only the
// switch is reported here.
void CVyrPreprocImageProcess::SetCutOutFlag() {
  CLogFile::Printf("CVyrPreprocImageProcess::SetCutOutFlag start");
  const uint32_t value = m_pSetting->GetRegistrySwitch("REG_DO_AUTOSIZE_CUT_IN_SCANNER_FOR_TK-R370");
  if (value == 0) {
    CLogFile::Printf("CVyrPreprocImageProcess::SetCutOutFlag exit (DoAutosizeCutInScanner()==%d)", 0);
  } else {
    CLogFile::Printf("CVyrPreprocImageProcess::SetCutOutFlag exit (GetAutoSize)");
  }
}

void CVyrPreprocImageProcess::OnMarginResult(CVyrMsg* msg) {
  CLogFile::Printf("CVyrPreprocImageProcess::OnMarginResult start");
  std::unique_ptr<CVyrReadData> data(TakeReadData(msg, "OnMarginResult"));
  if (data == nullptr) return;
  MARGINRESULT result;
  result.LeftMargin = Signed(*data, CVyrReadData::MarginLeft);
  result.TopMargin = Signed(*data, CVyrReadData::MarginTop);
  result.RightMargin = Signed(*data, CVyrReadData::MarginRight);
  result.BottomMargin = Signed(*data, CVyrReadData::MarginBottom);
  CLogFile::Printf("MarginResult: TopMargin=%d, LeftMargin=%d, RightMargin=%d, BottomMargin=%d,", result.TopMargin,
                   result.LeftMargin, result.RightMargin, result.BottomMargin);
  CVyrImageRasterAndInformation* page = CurrentPageForResult();
  if (page == nullptr) return;
  // The record lives on this stack frame, so the pointer passed is good for the duration of the
  // call alone. The other handlers that pass `&result` do the same.
  page->SetMarginResult(&result);
  CLogFile::Printf("CVyrPreprocImageProcess::OnMarginResult end");
}

void CVyrPreprocImageProcess::OnDetectPaperSize(CVyrMsg* msg) {
  CLogFile::Printf("CVyrPreprocImageProcess::OnDetectPaperSize start");
  std::unique_ptr<CVyrReadData> data(TakeReadData(msg, "OnDetectPaperSize"));
  if (data == nullptr) return;
  // A length the scanner never decided (7FFFFFFFh) is kept as it came.
  PAPERSIZERESULT result;
  // The block is read with the same field ids as in OnAutoSizeResult, but the values go to the
  // page as a paper size result and m_AutoSizeResult is left alone.
  result.UpperLeftX = Signed(*data, CVyrReadData::AutoSizeUpperLeftX);
  result.UpperLeftY = Signed(*data, CVyrReadData::AutoSizeUpperLeftY);
  result.Width = Signed(*data, CVyrReadData::AutoSizeWidth);
  result.Length = Signed(*data, CVyrReadData::AutoSizeLength);
  CLogFile::Printf("DetectPaperSize: Length=%d", result.Length);
  CVyrImageRasterAndInformation* page = CurrentPageForResult();
  if (page == nullptr) return;
  page->SetPaperSizeResult(&result);
  CLogFile::Printf("CVyrPreprocImageProcess::OnDetectPaperSize end");
}

void CVyrPreprocImageProcess::OnDetectColorOrGrayResult(CVyrMsg* msg) {
  CLogFile::Printf("CVyrPreprocImageProcess::OnDetectColorOrGrayResult start");
  std::unique_ptr<CVyrReadData> data(TakeReadData(msg, "OnDetectColorOrGrayResult"));
  if (data == nullptr) return;
  const bool first = m_QueueSide == FIRST;
  COLORORGRAYRESULT result;
  // One block has separate fields for front and back, so the queue side decides which pair is
  // read. Mixing them up would give a page the colour answer of its reverse.
  result.nImageMode =
      static_cast<int32_t>(data->GetValueOr(first ? CVyrReadData::DCGResultFront : CVyrReadData::DCGResultBack, 0));
  result.nColorLines = static_cast<int32_t>(
      data->GetValueOr(first ? CVyrReadData::DCGColorLinesFront : CVyrReadData::DCGColorLinesBack, 0));
  CLogFile::Printf("DetectColorOrGrayResult: ImageMode=%d, ColorLines=%d", result.nImageMode, result.nColorLines);
  CVyrImageRasterAndInformation* page = CurrentPageForResult();
  if (page == nullptr) return;
  // The detection is marked as done even when no record follows: SetDetectColorOrGrayResult may
  // return false, and then the page carries the flag without a colour-or-gray result.
  page->SetProcessFlag(ProcessList_DetectColorGray, VYR_PROCESS_DONE);
  if (SetDetectColorOrGrayResult(result)) page->SetColorOrGrayResult(&result);
  CLogFile::Printf("CVyrPreprocImageProcess::OnDetectColorOrGrayResult end");
}

// Turns the scanner's raw answer into one of the kImageMode values, rewriting `result` in place.
// The order of the tests matters: a colour answer wins before any host setting is looked at, then
// nAutoColor is tested, and nAutoColorBinarizeMode decides what is left. False means that the
// caller must not attach the record.
bool CVyrPreprocImageProcess::SetDetectColorOrGrayResult(COLORORGRAYRESULT& result) {
  CLogFile::Printf("CVyrPreprocImageProcess::SetDetectColorOrGrayResult start");
  const uint32_t hostSide = GetHostSide(static_cast<uint32_t>(m_QueueSide));
  const uint32_t windows = m_pSetting->GetHostWindowCount(hostSide);
  // The settings come from the side's last window: with 3 windows, index 2 is read. The test for 0
  // keeps the unsigned subtraction from wrapping to 4294967295 when the side has no window.
  const SCANFILTERSETTINGS* host = m_pSetting->GetDriverFilterFieldsV1(hostSide, windows != 0 ? windows - 1 : 0);
  // Without host settings both values become 0. A non-colour answer then matches neither
  // nAutoColor test and ends in the default branch of the switch, as an error.
  const uint32_t autoColor = host != nullptr ? host->nAutoColor : 0;
  const uint32_t binarizeMode = host != nullptr ? host->nAutoColorBinarizeMode : 0;
  // Any answer but 0 is colour, an undecided FFh included.
  if (result.nImageMode != 0) {
    result.nImageMode = kImageModeColor;
  } else if ((autoColor & 0x81) == 0x81) {
    // Both bits of 0x81 must be set to get here. A value of 0x800080 masked with 0x81 gives 0x80,
    // so it falls through to the next test, while 0x800081 stops here.
    CLogFile::Printf("CVyrPreprocImageProcess::SetDetectColorOrGrayResult exit");
    return false;
  } else if (autoColor == 0x800080) {
    // This test compares the whole value, not single bits: 0x80 alone does not give gray but goes
    // on to the binarize mode.
    result.nImageMode = kImageModeGray;
  } else {
    switch (binarizeMode) {
      case 1:
        result.nImageMode = kImageModeSimpleBinary;
        break;
      case 2:
        result.nImageMode = kImageModeErrorDiffusion;
        break;
      case 3:
        result.nImageMode = kImageModeKov1;
        break;
      case 4:
        result.nImageMode = kImageModeKov2;
        break;
      case 5:
        result.nImageMode = kImageModeFtf;
        break;
      case 6:
        result.nImageMode = kImageModeAbc;
        break;
      default:
        LogError("CVyrVSLumo::SetDetectColorOrGrayResult, unknown BinarizeMode(%d)",
                 static_cast<int32_t>(binarizeMode));
        // A mode outside 1 to 6, 0 included, is reported as an inner error as well as logged, and
        // the page gets no record.
        SendInnerError();
        return false;
    }
  }
  CLogFile::Printf("CVyrPreprocImageProcess::SetDetectColorOrGrayResult end");
  return true;
}

void CVyrPreprocImageProcess::OnDetectBlankPaperResult(CVyrMsg* msg) {
  CLogFile::Printf("CVyrPreprocImageProcess::OnDetectBlankPaperResult start");
  std::unique_ptr<CVyrReadData> data(TakeReadData(msg, "OnDetectBlankPaperResult"));
  if (data == nullptr) return;
  const uint32_t order = static_cast<uint32_t>(m_QueueSide);
  const bool first = order == FIRST;
  BLANKPAGERESULT result;
  result.bIsBlankPage = 0;
  // The block counts change points for both sides, and the side of this order picks the pair, as
  // with the colour result.
  result.NumberOfChangePointX = Signed(*data, first ? CVyrReadData::FrontChangePointX : CVyrReadData::BackChangePointX);
  result.NumberOfChangePointY = Signed(*data, first ? CVyrReadData::FrontChangePointY : CVyrReadData::BackChangePointY);
  result.BlankPageDetectType = 1;
  // The counts depend on the resolution the sheet was scanned at, so a rescan window, when there
  // is one for this order, takes the place of the normal scanner window. Size 0 means that no
  // rescan is pending. This must therefore run before ClearRescanSettings empties the block.
  const CVyrWindowData* window = m_RescanSetWindow[order].GetSize() != 0
                                     ? &m_RescanSetWindow[order]
                                     : m_pSetting->WindowDataAt(CVyrSetting::SCANNER, order, 0);
  // The record holds 16 bits per resolution: 600 is kept as it is, while a value above 65535 would
  // lose its upper bits.
  result.BlankPageDetectXResolution = static_cast<uint16_t>(FieldOf(window, CVyrWindowData::XResolution));
  result.BlankPageDetectYResolution = static_cast<uint16_t>(FieldOf(window, CVyrWindowData::YResolution));
  CLogFile::Printf(
      "DetectBlankPaperResult: NumberOfChangePointX=%d, NumberOfChangePointY=%d, BlankPageDetectType=%d, "
      "BlankPageDetectXResolution=%d, BlankPageDetectYResolution=%d",
      result.NumberOfChangePointX, result.NumberOfChangePointY, result.BlankPageDetectType,
      result.BlankPageDetectXResolution, result.BlankPageDetectYResolution);
  CVyrImageRasterAndInformation* page = CurrentPageForResult();
  if (page == nullptr) return;
  // Whether the page is blank is the page filter's decision.
  page->SetProcessFlag(ProcessList_BlankPageDetection, VYR_PROCESS_DONE);
  page->SetBlankPageResult(&result);
  CLogFile::Printf("CVyrPreprocImageProcess::OnDetectBlankPaperResult end");
}

void CVyrPreprocImageProcess::OnDetectSlantResult(CVyrMsg* msg) {
  CLogFile::Printf("CVyrPreprocImageProcess::OnDetectSlantResult start");
  std::unique_ptr<CVyrReadData> data(TakeReadData(msg, "OnDetectSlantResult"));
  if (data == nullptr) return;
  DETECTSLANTRESULT slant;
  // The upper left corner has no field id of its own here; it is read through the auto-size ids,
  // and the other three corners have theirs.
  slant.UpperLeft = {Signed(*data, CVyrReadData::AutoSizeUpperLeftX), Signed(*data, CVyrReadData::AutoSizeUpperLeftY)};
  slant.UpperRight = {Signed(*data, CVyrReadData::RightTopX), Signed(*data, CVyrReadData::RightTopY)};
  slant.LowerLeft = {Signed(*data, CVyrReadData::LeftBottomX), Signed(*data, CVyrReadData::LeftBottomY)};
  slant.LowerRight = {Signed(*data, CVyrReadData::RightBottomX), Signed(*data, CVyrReadData::RightBottomY)};
  slant.SlantVector = {0, 0};
  CLogFile::Printf(
      "DetectSlantResult: UpperLeft.x=%d, UpperLeft.y=%d, UpperRight.x=%d, UpperRight.y=%d, LowerLeft.x=%d, "
      "LowerLeft.y=%d, LowerRight.x=%d, LowerRight.y=%d",
      slant.UpperLeft.x, slant.UpperLeft.y, slant.UpperRight.x, slant.UpperRight.y, slant.LowerLeft.x,
      slant.LowerLeft.y, slant.LowerRight.x, slant.LowerRight.y);
  // The corners' bounding box.
  AUTOSIZERESULT box;
  // Each edge comes from the two corners that can reach it, whichever way the sheet leans. Corners
  // (10,40), (1010,20), (30,1540) and (1030,1520), in the order upper left, upper right, lower
  // left, lower right, give left 10, top 20, width 1030 - 10 = 1020 and length 1540 - 20 = 1520.
  box.UpperLeftX = std::min(slant.UpperLeft.x, slant.LowerLeft.x);
  box.UpperLeftY = std::min(slant.UpperLeft.y, slant.UpperRight.y);
  box.Width = Difference(std::max(slant.UpperRight.x, slant.LowerRight.x), box.UpperLeftX);
  box.Length = Difference(std::max(slant.LowerLeft.y, slant.LowerRight.y), box.UpperLeftY);
  CLogFile::Printf("AutoSizeResult: UpperLeftX=%d, UpperLeftY=%d, Width=%d, Length=%d", box.UpperLeftX, box.UpperLeftY,
                   box.Width, box.Length);
  CVyrImageRasterAndInformation* page = CurrentPageForResult();
  if (page == nullptr) return;
  page->SetDetectSlantResult(&slant);
  // The box is set on the page directly; m_AutoSizeResult keeps whatever OnAutoSizeResult stored
  // for the order.
  page->SetAutoSizeResult(&box);
  CLogFile::Printf("CVyrPreprocImageProcess::OnDetectSlantResult end");
}

void CVyrPreprocImageProcess::OnDetectPatchcodeResult(CVyrMsg* msg) {
  CLogFile::Printf("CVyrPreprocImageProcess::OnDetectPatchcodeResult start");
  std::unique_ptr<CVyrReadData> data(TakeReadData(msg, "OnDetectPatchcodeResult"));
  if (data == nullptr) return;
  const uint32_t hostSide = GetHostSide(static_cast<uint32_t>(m_QueueSide));
  // Collects the patch code types requested by all windows of the host side, one bit per type.
  // With no window, or none with settings, the mask stays 0 and every detection is reported as 0.
  uint32_t mask = 0;
  for (uint32_t window = 0; window < m_pSetting->GetHostWindowCount(hostSide); ++window) {
    if (const SCANFILTERSETTINGS* host = m_pSetting->GetDriverFilterFieldsV1(hostSide, window)) {
      mask |= host->nDetectPatchcodeType;
    }
  }
  // Just the low four bits carry the type, so it can be 0 to 15 and is checked against 1 to 6
  // below. That check comes before the shift, as type 0 would otherwise shift by 4294967295. Type
  // 3 tests bit 2: a mask of 04h reports 3, a mask of 03h reports 0.
  const uint32_t type = data->GetValueOr(CVyrReadData::PatchcodeType, 0) & 0x0F;
  const bool detected = data->GetValueOr(CVyrReadData::Patchcode, 0) != 0;
  // Only the types some window of the side asks for count.
  const int32_t patchcode =
      detected && type >= 1 && type <= 6 && (mask >> (type - 1) & 1) != 0 ? static_cast<int32_t>(type) : 0;
  CLogFile::Printf("DetectPatchcodeResult: nDetectedPatchcode=%d (mask=%d)", patchcode, static_cast<int32_t>(mask));
  CVyrImageRasterAndInformation* page = CurrentPageForResult();
  if (page == nullptr) return;
  page->SetProcessFlag(ProcessList_RecognizePatchcode, VYR_PROCESS_DONE);
  // The record is changed in place on the page, and 0 is written too, so an earlier code does not
  // linger when nothing wanted was found.
  if (DETECTPATCHCODERESULT* record = EnsurePatchcodeResult(*page)) record->nDetectedPatchcode = patchcode;
  CLogFile::Printf("CVyrPreprocImageProcess::OnDetectPatchcodeResult end");
}

void CVyrPreprocImageProcess::OnImprinterResult(CVyrMsg* msg) {
  CLogFile::Printf("CVyrPreprocImageProcess::OnImprinterResult start");
  std::unique_ptr<tagIMPRINTERRESULT> taken = TakePayload<tagIMPRINTERRESULT>(msg);
  delete msg;
  if (taken == nullptr) {
    LogError("CVyrPreprocImageProcess::OnImprinterResult, the message carries no result");
    return;
  }
  // This loop just logs the entries as received, before they are split by side. A missing entry is
  // skipped here, whereas ExtractOneSideResult fails on one that belongs to a selected head.
  for (int32_t head = 0; head < taken->countHeadID; ++head) {
    for (int32_t layer = 0; layer < taken->countLayer; ++layer) {
      const IMPRINTEDDATA* entry = taken->GetEntry(head, layer);
      if (entry == nullptr) continue;
      CLogFile::Printf("ImprinterResult(HeadID=%d, Layer=%d): length=%d, data=%016llX", head, layer, entry->nLength,
                       Address(entry->lpData));
    }
  }
  CVyrImageRasterAndInformation* page = CurrentPageForResult();
  if (page == nullptr) return;
  tagIMPRINTERRESULT side;
  // The message's result can cover heads of both sides, so the part for this page is copied into a
  // record of its own. If that fails the page gets no imprinter result at all, not a partial one.
  if (!ExtractOneSideResult(side, *taken, m_QueueSide != FIRST)) {
    LogError("CVyrPreprocImageProcess::OnImprinterResult, ExtractOneSideResult failed");
    return;
  }
  if (!page->SetImprinterResult(&side))
    LogError("CVyrPreprocImageProcess::OnImprinterResult, SetImprinterResult failed");
  CLogFile::Printf("CVyrPreprocImageProcess::OnImprinterResult end");
}

// A head prints where its position code says: bit 0 on the sheet's first
// side, bit 1 on its second (3 on both, 0 on neither).
bool CVyrPreprocImageProcess::ExtractOneSideResult(tagIMPRINTERRESULT& destination, const tagIMPRINTERRESULT& source,
                                                   bool second) {
  // Used as a bit mask, so a head with code 3 is picked for both sides.
  const int32_t sideCode = second ? 2 : 1;
  std::vector<int32_t> heads;
  for (int32_t head = 0; head < source.countHeadID; ++head) {
    // Layer 0 speaks for the whole head: the position codes of further layers are not consulted,
    // and a head without a layer 0 entry is left out.
    const IMPRINTEDDATA* first = source.GetEntry(head, 0);
    if (first != nullptr && (first->nValue & sideCode) != 0) heads.push_back(head);
  }
  // Clearing comes before the early return, so a side on which no head prints yields an empty
  // result and success, not leftovers in `destination`.
  destination.Clear();
  if (heads.empty()) return true;
  const int32_t count = static_cast<int32_t>(heads.size());
  if (!destination.AllocateAndClearBuffer(count, source.countLayer)) {
    LogError(
        "CVyrPreprocImageProcess::ExtractOneSideResult, dst.AllocateAndClearBuffer failed (countHeadID=%d, "
        "countLayer=%d)",
        count, source.countLayer);
    return false;
  }
  // The selected heads are packed together, so an index in the destination is not the source head
  // number. With codes 1, 2 and 3 on heads 0, 1 and 2, the second side takes heads 1 and 2 and
  // stores them as 0 and 1.
  for (int32_t index = 0; index < count; ++index) {
    for (int32_t layer = 0; layer < source.countLayer; ++layer) {
      const IMPRINTEDDATA* from = source.GetEntry(heads[static_cast<size_t>(index)], layer);
      IMPRINTEDDATA* to = destination.GetEntry(index, layer);
      if (from == nullptr || to == nullptr || !to->Copy(*from)) {
        LogError("CVyrPreprocImageProcess::ExtractOneSideResult, dst.SetImprintedData failed (nHeadId=%d, nLayer=%d)",
                 heads[static_cast<size_t>(index)], layer);
        // One failed entry discards those already copied, so that the caller does not see a
        // half-filled result.
        destination.Clear();
        return false;
      }
    }
  }
  return true;
}

void CVyrPreprocImageProcess::OnLampOffImageResult(CVyrMsg* msg) {
  CLogFile::Printf("CVyrPreprocImageProcess::OnLampOffImageResult start");
  std::unique_ptr<tagLAMPOFFIMAGERESULT> taken = TakePayload<tagLAMPOFFIMAGERESULT>(msg);
  // TakePayload has detached the block by now, so deleting the message leaves `taken` intact. The
  // delete stands before the null test to cover a message without a result.
  delete msg;
  if (taken == nullptr) {
    LogError("CVyrPreprocImageProcess::OnLampOffImageResult, the message carries no result");
    return;
  }
  CVyrImageRasterAndInformation* page = CurrentPageForResult();
  if (page == nullptr) return;
  page->SetLampOffImageResult(taken.get());  // takes the pixels; the rest goes with `taken`
  CLogFile::Printf("CVyrPreprocImageProcess::OnLampOffImageResult end");
}

void CVyrPreprocImageProcess::OnMicrWaveformResult(CVyrMsg* msg) {
  CLogFile::Printf("CVyrPreprocImageProcess::OnMicrWaveformResult start");
  std::unique_ptr<tagMICRWAVEFORMRESULT> taken = TakePayload<tagMICRWAVEFORMRESULT>(msg);
  delete msg;
  if (taken == nullptr) {
    LogError("CVyrPreprocImageProcess::OnMicrWaveformResult, the message carries no result");
    return;
  }
  CVyrImageRasterAndInformation* page = CurrentPageForResult();
  if (page == nullptr) return;
  // `taken` still owns the record during this call and frees it when the handler returns.
  page->SetMicrWaveformResult(taken.get());
  CLogFile::Printf("CVyrPreprocImageProcess::OnMicrWaveformResult end");
}
