// The model's copy of one window's filter settings.
//
// The host hands its SCANFILTERSETTINGS with pointers to arrays and records
// that it owns and may free as soon as its call returns. The model keeps a
// 320-byte element laid out like the host record that owns deep copies of
// everything those pointers reach. One ownership byte per pointer tells
// whether the element allocated what the pointer refers to: at every moment
// a pointer is either foreign (byte clear, never freed here) or the
// element's own (byte set), so a release frees exactly what the copy made.
//
// The element keeps cbSize 320 for its whole life. Fields that an older
// host version does not have are zero in it, and every accessor checks the
// element's cbSize against the version that introduced its field.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/HostRecords.h"

// Deep copy of `source` into `destination`. `destination`'s own cbSize
// (320 for the model's elements, smaller for a host buffer being filled)
// bounds what is written: bytes, pointers and ownership bytes beyond it are
// neither written nor deep-copied. Pointers of `source` are followed only
// when `source`'s cbSize covers the pointer (and the count that sizes its
// array). Copying onto itself does nothing. An allocation failure throws
// std::bad_alloc and leaves `destination` as it was.
void CopyScanFilterSettings(SCANFILTERSETTINGS* destination, const SCANFILTERSETTINGS* source);
// Frees everything the ownership bytes say the element owns and clears the
// pointers; foreign pointers are left alone.
void FreeScanFilterSettings(SCANFILTERSETTINGS* element);
// Test seam: called with the byte count before every allocation of the deep
// copy; a probe that answers false makes that allocation throw
// std::bad_alloc. Null (the default) allows all.
using DeepCopyAllocationProbe = bool (*)(size_t bytes);
void SetDeepCopyAllocationProbeForTesting(DeepCopyAllocationProbe probe);
// Copies the barcode-detection record with its sub-record, data, text and
// items into `destination` (72 bytes); the caller releases it with
// FreeDetectBarcodeInfo. Nothing happens when either pointer is null.
void CopyDetectBarcodeInfo(DETECTBARCODEINFO* destination, const DETECTBARCODEINFO* source);
// Frees what CopyDetectBarcodeInfo allocated inside the record (not the record).
void FreeDetectBarcodeInfo(DETECTBARCODEINFO* record);

// Feed-settings fields, each 0 unless the record's cbSize reaches it.
uint32_t GetManualFeed(const SCANFEEDSETTINGS& record);
uint32_t GetContinueScan(const SCANFEEDSETTINGS& record);
uint32_t GetAutoNewFile(const SCANFEEDSETTINGS& record);
uint32_t GetScanType(const SCANFEEDSETTINGS& record);

class CVyrFilterSettingsElement {
 public:
  // Zero with cbSize 320.
  CVyrFilterSettingsElement();
  // Zero, then a deep copy of the host record (null: stays zero).
  explicit CVyrFilterSettingsElement(const SCANFILTERSETTINGS* host);
  CVyrFilterSettingsElement(const CVyrFilterSettingsElement& other);
  CVyrFilterSettingsElement& operator=(const CVyrFilterSettingsElement& other);
  ~CVyrFilterSettingsElement();

  // Deep copy of a host record or another element over this one; the arrays
  // this element owned before are freed first. A null record only clears.
  void Assign(const SCANFILTERSETTINGS* host);
  // Frees what the element owns and zeroes everything but cbSize.
  void Clear();

  SCANFILTERSETTINGS* Record() { return &m_record; }
  const SCANFILTERSETTINGS* Record() const { return &m_record; }
  // True when the element's cbSize reaches the given record version.
  bool Has(uint32_t version) const { return m_record.cbSize >= version; }

  // --- version 228 fields
  uint32_t GetDeskew() const;
  void SetDeskew(uint32_t value);
  bool IsDeskewFlag16Set() const;
  bool IsFolio() const;
  bool IsPrescan() const;
  bool IsRemoveShadow() const;
  uint32_t GetTextEnhancement() const;
  uint32_t GetAutoColor() const;
  uint32_t GetNotchIsolateComplement() const;
  void SetNotchIsolateComplement(uint32_t value);
  void SetSensitivityOfColorGray(uint32_t value);
  void SetIntensityOfColorGray(uint32_t value);
  uint32_t GetAutoColorBinarizeMode() const;
  void SetPreventBleedThrough(bool on);
  void SetIntensityOfBleedThrough(uint32_t value);
  bool IsCustomColorDropout() const;
  void SetCustomColorDropout(bool on);
  bool IsCustomColorEmphasis() const;
  void SetCustomColorEmphasis(bool on);
  uint32_t GetCustomDropoutColorCount() const;
  void SetCustomDropoutColorCountToOne();
  uint32_t GetCustomEmphasisColorCount() const;
  void SetCustomEmphasisColorCountToOne();
  uint32_t GetCustomDropoutColorRange() const;
  void SetCustomDropoutColorRange(uint32_t value);
  uint32_t GetCustomEmphasisColorRange() const;
  void SetCustomEmphasisColorRange(uint32_t value);
  bool IsMicrDetectionAsked() const;

  // --- colour arrays (no version gate: the pointers belong to version 228,
  // which every element has). Setting a pointer frees an owned previous
  // array first; the new pointer is the caller's.
  const uint32_t* GetCustomDropoutColor() const { return m_record.lpcrCustomDropoutColor; }
  const uint32_t* GetCustomDropoutNewColor() const { return m_record.lpcrCustomDropoutNewColor; }
  const uint32_t* GetCustomEmphasisColor() const { return m_record.lpcrCustomEmphasisColor; }
  const uint32_t* GetCustomEmphasisNewColor() const { return m_record.lpcrCustomEmphasisNewColor; }
  void SetCustomDropoutColor(uint32_t* colors);
  void SetCustomEmphasisColor(uint32_t* colors);
  // The first colour of the list, 0 when there is none.
  uint32_t GetFirstCustomDropoutColor() const;
  uint32_t GetFirstCustomEmphasisColor() const;

  // --- later versions
  const FOLIOSETTING* GetFolioSetting() const;                            // 245
  uint32_t GetFolioSettingCount() const;                                  // 245
  uint32_t GetScannerTransferType() const;                                // 257
  uint32_t GetPictureMode() const;                                        // 257
  uint32_t GetCoverOpenScan() const;                                      // 268
  uint32_t GetCorrectWarp() const;                                        // 268
  const DETECTIONBYSPECIFIEDIMAGE* GetDetectionBySpecifiedImage() const;  // 281
  bool IsBinaryPixelFlavor1() const;                                      // 282

 private:
  SCANFILTERSETTINGS m_record;
};
static_assert(sizeof(CVyrFilterSettingsElement) == kFilterSettingsElementSize,
              "an element is exactly the 320-byte record");
