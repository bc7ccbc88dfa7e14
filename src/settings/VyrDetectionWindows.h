// Detection windows: extra scanner windows whose images serve barcode,
// text-orientation, blank-page and patch-code detection for the host's
// windows, and the process-wide detection-by-specified-image block that
// says with which image settings they are read.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "settings/HostRecords.h"

class CVyrSetting;

// The key of a stored detection result: a host window and the kind of
// record that stands for it.
struct DetectionDestinationKey {
  int32_t nSide;
  int32_t nWindowID;
  int32_t nKind;  // kDetectionKindSpecifiedImage or kDetectionKindBinaryBarcode
};
static_assert(sizeof(DetectionDestinationKey) == 12);

enum : int32_t {
  kDetectionKindSpecifiedImage = 0,
  kDetectionKindBinaryBarcode = 2,
};

// One detection window of a side.
struct DetectionWindowRecord {
  int32_t nSide = 0;
  int32_t nWindowID = 0;      // index in the side's window list
  int32_t nBaseWindowID = 0;  // the host's first window, copied to start with
  DETECTIONBYSPECIFIEDIMAGE DetectionBySpecifiedImage{};
  std::vector<DetectionDestinationKey> DestinationList;
};

using DetectionWindowList = std::vector<DetectionWindowRecord>;

// The detection-by-specified-image block of the process: what the host
// last attached to its filter settings, with the registry overrides on top.
//
// The host's thread writes it while a scan is prepared and the band and
// page threads ask it while pages are processed, so every access holds the
// block's lock and callers receive a copy, never the shared object itself.
class CVyrSpecifiedImageBlock {
 public:
  CVyrSpecifiedImageBlock() = default;
  CVyrSpecifiedImageBlock(const CVyrSpecifiedImageBlock&) = delete;
  CVyrSpecifiedImageBlock& operator=(const CVyrSpecifiedImageBlock&) = delete;

  // The one instance of the process.
  static CVyrSpecifiedImageBlock& Process();

  // A host block (null when the settings carry none) replaces the kept
  // one; the registry overrides, read through `settings` at the first call
  // only, are applied; the result is returned as a copy.
  DETECTIONBYSPECIFIEDIMAGE Update(const DETECTIONBYSPECIFIEDIMAGE* hostBlock, const CVyrSetting& settings);

 private:
  enum Override {
    kResolution,
    kBpp,
    kBrightness,
    kContrast,
    kUseForBarcode,
    kUseForTextOrientation,
    kUseForBlankPage,
    kUseForPatchcode,
    kOverrideCount
  };

  void ReadOverrides(const CVyrSetting& settings);
  void ApplyOverrides();

  std::mutex m_lock;
  DETECTIONBYSPECIFIEDIMAGE m_block{};
  bool m_bOverridesRead = false;
  uint32_t m_overrides[kOverrideCount] = {};
};
