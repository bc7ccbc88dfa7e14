// The detection results of one page image, and the holder that lets all
// copies of the image share them.
//
// DETECTEDINFORMATION is a fixed table of pointers to result records, each
// present or absent; the same layout is the host's page information. Images
// are copied at nearly every filter step, so the copies share one block
// through CVyrDetectedInformation, a block pointer and a separately
// allocated use count: copying a holder copies two pointers and increments
// the count, and the holder whose decrement takes the count to 0 frees the
// block. Only the count is atomic; the block is worked on by the one thread
// that holds the image.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "foundation/results/VyrDetectionResults.h"
#include "foundation/image/VyrImageInfo.h"
#include "foundation/results/VyrOwnedResults.h"

struct DETECTEDINFORMATION {
  // Block sizes: the system's own, the smallest a reader accepts, and the
  // versions that add the last four slots.
  static constexpr uint64_t kOwnSize = 160;
  static constexpr uint64_t kMinSize = 128;
  static constexpr uint64_t kSizeWithImprinter = 136;
  static constexpr uint64_t kSizeWithLampOff = 144;
  static constexpr uint64_t kSizeWithOcr = 160;

  uint64_t cbSize = kOwnSize;
  uint64_t ullReserved = 0;
  VYRIMAGEINFO* pImageInfo = nullptr;  // a copy whose data pointer is always null
  TEXTORIENTATIONRESULT* pTextOrientationResult = nullptr;
  BARCODERESULT* pBarcodeResult = nullptr;
  DETECTSLANTRESULT* pDetectSlantResult = nullptr;
  PAPERSIZERESULT* pPaperSizeResult = nullptr;
  AUTOSIZERESULT* pAutoSizeResult = nullptr;
  MARGINRESULT* pMarginResult = nullptr;
  BLANKPAGERESULT* pBlankPageResult = nullptr;
  COLORORGRAYRESULT* pColorOrGrayResult = nullptr;
  COLORSATURATIONRESULT* pColorSaturationResult = nullptr;
  RESOLUTIONRESULT* pResolutionResult = nullptr;
  DETECTPATCHCODERESULT* pPatchcodeResult = nullptr;
  ADDITIONALIMAGEINFORMATION* pAdditionalImageInformation = nullptr;
  DETECTMICRRESULT* pMicrResult = nullptr;
  tagIMPRINTERRESULT* pImprinterResult = nullptr;        // from cbSize 136
  tagLAMPOFFIMAGERESULT* pLampOffImageResult = nullptr;  // from cbSize 144
  tagMICRWAVEFORMRESULT* pMicrWaveformResult = nullptr;  // from cbSize 160
  OCRRESULT* pOcrResult = nullptr;                       // from cbSize 160

  DETECTEDINFORMATION() = default;
  ~DETECTEDINFORMATION() { Clear(); }
  DETECTEDINFORMATION(const DETECTEDINFORMATION&) = delete;
  DETECTEDINFORMATION& operator=(const DETECTEDINFORMATION&) = delete;

  // Frees every present record (the last four only as far as cbSize
  // reaches), then zeroes the slots and keeps cbSize.
  void Clear();
  // Makes this block an exact mirror of the source: records the source
  // lacks are removed, the others replaced by fresh copies; the last four
  // slots only as far as this block's cbSize reaches. False, nothing
  // touched, when this block is shorter than the smallest accepted size.
  bool Copy(const DETECTEDINFORMATION& source);
  // A fresh 128-byte copy of min(cbSize, 128) bytes of the record, its data
  // pointer null; null empties the slot.
  void SetImageInfo(const VYRIMAGEINFO* record);

  // Whether the block's cbSize reaches the slot at that byte offset.
  bool HasSlotAt(size_t offset) const { return cbSize >= offset + sizeof(void*); }
  bool HasImprinterSlot() const { return cbSize >= kSizeWithImprinter; }
  bool HasLampOffSlot() const { return cbSize >= kSizeWithLampOff; }
  bool HasOcrSlots() const { return cbSize >= kSizeWithOcr; }
};

static_assert(sizeof(DETECTEDINFORMATION) == 160);
static_assert(
    offsetof(DETECTEDINFORMATION, ullReserved) == 8 && offsetof(DETECTEDINFORMATION, pImageInfo) == 16 &&
    offsetof(DETECTEDINFORMATION, pTextOrientationResult) == 24 &&
    offsetof(DETECTEDINFORMATION, pBarcodeResult) == 32 && offsetof(DETECTEDINFORMATION, pDetectSlantResult) == 40 &&
    offsetof(DETECTEDINFORMATION, pPaperSizeResult) == 48 && offsetof(DETECTEDINFORMATION, pAutoSizeResult) == 56 &&
    offsetof(DETECTEDINFORMATION, pMarginResult) == 64 && offsetof(DETECTEDINFORMATION, pBlankPageResult) == 72 &&
    offsetof(DETECTEDINFORMATION, pColorOrGrayResult) == 80 &&
    offsetof(DETECTEDINFORMATION, pColorSaturationResult) == 88 &&
    offsetof(DETECTEDINFORMATION, pResolutionResult) == 96 && offsetof(DETECTEDINFORMATION, pPatchcodeResult) == 104 &&
    offsetof(DETECTEDINFORMATION, pAdditionalImageInformation) == 112 &&
    offsetof(DETECTEDINFORMATION, pMicrResult) == 120 && offsetof(DETECTEDINFORMATION, pImprinterResult) == 128 &&
    offsetof(DETECTEDINFORMATION, pLampOffImageResult) == 136 &&
    offsetof(DETECTEDINFORMATION, pMicrWaveformResult) == 144 && offsetof(DETECTEDINFORMATION, pOcrResult) == 152);

// The host's page information: a DETECTEDINFORMATION block in the host's
// memory, of the host's own cbSize. The host's memory is touched only as far
// as its cbSize reaches, a record shorter than the smallest block is
// refused, and only records that this module placed into a host block are
// ever freed from one (a slot holding anything else is left alone).
namespace VyrHostPageInformation {
// Mirrors the page's block into the host's record. False when the record is
// null or shorter than DETECTEDINFORMATION::kMinSize, or when a copy failed
// (the slots filled so far then stay, and the release frees them).
bool Fill(void* hostRecord, const DETECTEDINFORMATION* pageBlock);
// Frees what Fill placed into the record and empties its slots. False for a
// null or too short record.
bool Release(void* hostRecord);
// True while the record at that address was placed by Fill and not yet
// released (for tests and diagnostics).
bool IsOwnedRecord(const void* record);
}  // namespace VyrHostPageInformation

class CVyrDetectedInformation {
 public:
  using UseCount = std::atomic<uint32_t>;

  // A new zeroed block with a use count of 1. When an allocation fails the
  // holder has no block (every getter answers null, every setter nothing).
  CVyrDetectedInformation();
  // Shares the other holder's block.
  CVyrDetectedInformation(const CVyrDetectedInformation& other);
  ~CVyrDetectedInformation() { Release(); }
  // Shares the other holder's block after letting go of this one's.
  CVyrDetectedInformation& operator=(const CVyrDetectedInformation& other);

  // Lets go of the block; the last holder frees it. Harmless when repeated.
  void Release();
  // A new block when the holder has none; false when that allocation fails.
  bool Create();
  bool HasBlock() const { return m_pDetectedInformation != nullptr; }
  // The shared block itself (null after a release).
  DETECTEDINFORMATION* GetDetectedInformation() const { return m_pDetectedInformation; }
  // The current use count, 0 without block (for tests and diagnostics).
  uint32_t GetUseCount() const;

  // ---- getters: the record of a slot, or null ----
  VYRIMAGEINFO* GetImageInfo() const;
  TEXTORIENTATIONRESULT* GetTextOrientationResult() const;
  BARCODERESULT* GetBarcodeResult() const;
  DETECTSLANTRESULT* GetDetectSlantResult() const;
  PAPERSIZERESULT* GetPaperSizeResult() const;
  AUTOSIZERESULT* GetAutoSizeResult() const;
  MARGINRESULT* GetMarginResult() const;
  BLANKPAGERESULT* GetBlankPageResult() const;
  COLORORGRAYRESULT* GetColorOrGrayResult() const;
  COLORSATURATIONRESULT* GetColorSaturationResult() const;
  RESOLUTIONRESULT* GetResolutionResult() const;
  DETECTPATCHCODERESULT* GetPatchcodeResult() const;
  ADDITIONALIMAGEINFORMATION* GetAdditionalImageInformation() const;
  DETECTMICRRESULT* GetMicrResult() const;
  tagIMPRINTERRESULT* GetImprinterResult() const;
  tagLAMPOFFIMAGERESULT* GetLampOffImageResult() const;
  tagMICRWAVEFORMRESULT* GetMicrWaveformResult() const;
  OCRRESULT* GetOcrResult() const;

  // ---- value getters: 0 when the record is absent ----
  int32_t GetColorOrGrayImageMode() const;
  int32_t GetResolutionResultDPI() const;
  int32_t GetFeedingType() const;
  int32_t GetBlankPageDetectXResolution() const;
  int32_t GetBlankPageDetectYResolution() const;

  // ---- presence tests: true when the slot is empty ----
  bool IsNullImageInfo() const { return GetImageInfo() == nullptr; }
  bool IsNullTextOrientationResult() const { return GetTextOrientationResult() == nullptr; }
  bool IsNullBarcodeResult() const { return GetBarcodeResult() == nullptr; }
  bool IsNullDetectSlantResult() const { return GetDetectSlantResult() == nullptr; }
  bool IsNullPaperSizeResult() const { return GetPaperSizeResult() == nullptr; }
  bool IsNullAutoSizeResult() const { return GetAutoSizeResult() == nullptr; }
  bool IsNullMarginResult() const { return GetMarginResult() == nullptr; }
  bool IsNullBlankPageResult() const { return GetBlankPageResult() == nullptr; }
  bool IsNullColorOrGrayResult() const { return GetColorOrGrayResult() == nullptr; }
  bool IsNullColorSaturationResult() const { return GetColorSaturationResult() == nullptr; }
  bool IsNullResolutionResult() const { return GetResolutionResult() == nullptr; }
  bool IsNullPatchcodeResult() const { return GetPatchcodeResult() == nullptr; }
  bool IsNullAdditionalImageInformation() const { return GetAdditionalImageInformation() == nullptr; }
  bool IsNullMicrResult() const { return GetMicrResult() == nullptr; }
  bool IsNullImprinterResult() const { return GetImprinterResult() == nullptr; }
  bool IsNullLampOffImageResult() const { return GetLampOffImageResult() == nullptr; }
  bool IsNullMicrWaveformResult() const { return GetMicrWaveformResult() == nullptr; }
  bool IsNullOcrResult() const { return GetOcrResult() == nullptr; }

  // ---- replacing setters: a fresh copy replaces the slot; null empties ----
  void SetImageInfo(const VYRIMAGEINFO* record);
  void SetTextOrientationResult(const TEXTORIENTATIONRESULT* record);
  void SetDetectSlantResult(const DETECTSLANTRESULT* record);
  void SetPaperSizeResult(const PAPERSIZERESULT* record);
  void SetAutoSizeResult(const AUTOSIZERESULT* record);
  void SetMarginResult(const MARGINRESULT* record);
  void SetBlankPageResult(const BLANKPAGERESULT* record);
  void SetColorOrGrayResult(const COLORORGRAYRESULT* record);
  void SetColorSaturationResult(const COLORSATURATIONRESULT* record);
  void SetResolutionResult(const RESOLUTIONRESULT* record);
  void SetPatchcodeResult(const DETECTPATCHCODERESULT* record);
  void SetAdditionalImageInformation(const ADDITIONALIMAGEINFORMATION* record);
  void SetMicrResult(const DETECTMICRRESULT* record);
  // These three move: the slot's fresh record takes over what the given one
  // owns, and the given record is left reset.
  void SetLampOffImageResult(tagLAMPOFFIMAGERESULT* record);
  void SetMicrWaveformResult(tagMICRWAVEFORMRESULT* record);
  void SetOcrResult(OCRRESULT* record);

  // ---- merging setters: create the record when absent, then deep-copy ----
  bool SetBarcodeResult(const BARCODERESULT* record);
  bool SetImprinterResult(const tagIMPRINTERRESULT* record);
  bool SetOcrResultCopy(const OCRRESULT* record);
  bool SetLampOffImageResultCopy(const tagLAMPOFFIMAGERESULT* record);
  bool SetMicrWaveformData(const tagMICRWAVEFORMRESULT* record);
  bool SetMicrWaveformInfo(const tagMICRWAVEFORMINFO* info);

  // ---- field setters: create the record when absent, set one field ----
  bool SetColorOrGrayImageMode(int32_t mode);
  bool SetResolutionResultDPI(int32_t dpi);
  bool SetSide(int32_t side);
  bool SetWindowID(int32_t windowId);

  // ---- result transforms: move the positions with the pixels ----
  bool ChangeDetectedResults_Offset(int32_t dx, int32_t dy);
  // degrees 90, 180 or 270 clockwise; length and width of the image before
  // the rotation, in the results' unit. Other angles change nothing.
  bool ChangeDetectedResults_Rotation(int32_t degrees, int32_t length, int32_t width);
  bool ChangeDetectedResults_FlipHorizontal(int32_t width);

  // ---- folio merges: this holds the left image, other the right one ----
  void MergeDetectSlantResult(CVyrDetectedInformation& other, int32_t unit);
  void MergeAutoSizeResult(CVyrDetectedInformation& other, int32_t unit);
  void MergeBlankPageResult(CVyrDetectedInformation& other);
  void MergeColorOrGrayResult(CVyrDetectedInformation& other);
  void MergePaperSizeResult(CVyrDetectedInformation& other);
  void MergeTextOrientationResult(CVyrDetectedInformation& other);
  void MergeBarcodeResult(CVyrDetectedInformation& other);
  void MergeResolutionResult(CVyrDetectedInformation& other);
  void MergeImprinterResult(CVyrDetectedInformation& other);
  void MergeMicrWaveformResult(CVyrDetectedInformation& other);
  void MergeOcrResult(CVyrDetectedInformation& other, int32_t unit);
  // The auto-size result lies at least partly inside the image.
  bool IsAutoSizeResultValid(int32_t unit) const;

 protected:
  // The width of this (left) image in the results' unit, 0 without image
  // information or resolution.
  int32_t GetFolioOffset(int32_t unit) const;
  // Both hold blocks, and not the same one.
  bool CanMergeWith(const CVyrDetectedInformation& other) const;

  DETECTEDINFORMATION* m_pDetectedInformation = nullptr;
  UseCount* m_pnUseCount = nullptr;
};

static_assert(sizeof(CVyrDetectedInformation) == 16);
static_assert(sizeof(CVyrDetectedInformation::UseCount) == 4 && CVyrDetectedInformation::UseCount::is_always_lock_free);
