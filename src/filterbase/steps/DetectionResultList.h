// Detection results kept for other windows.
//
// A host may have barcode, text-orientation, blank-page and patch-code
// detection done on a separately scanned image (a detection window). Its
// results are saved here under every destination key that the settings
// name for it, and copied into the images of those windows later. An entry
// is an image without pixels that holds the saved results and the states
// of their steps. Entries are found by a linear search (the first match
// wins), never removed one by one, and freed with the list.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "settings/VyrDetectionWindows.h"

class CDetectionResultList {
 public:
  // One kind of saved result (DetectionResultList.cpp).
  struct Kind;
  struct Entry {
    std::unique_ptr<CVyrImageRasterAndInformation> image;
    DetectionDestinationKey key;
  };

  CDetectionResultList() = default;
  CDetectionResultList(const CDetectionResultList&) = delete;
  CDetectionResultList& operator=(const CDetectionResultList&) = delete;

  Entry* findDetectionResult(const DetectionDestinationKey& key);
  // Appends an entry with a new empty image; false when it cannot be made.
  bool addDetectionResult(const DetectionDestinationKey& key);

  // Each stores one kind of the source's results under the key, after
  // clearing what the key held of that kind. A null source only clears.
  // False when the entry cannot be made.
  bool SetBarcodeDetectionResult(const DetectionDestinationKey& key, CVyrImageRasterAndInformation* source);
  bool SetTextOrientationDetectionResult(const DetectionDestinationKey& key, CVyrImageRasterAndInformation* source);
  bool SetBlankPageDetectionResult(const DetectionDestinationKey& key, CVyrImageRasterAndInformation* source);
  bool SetPatchcodeDetectionResult(const DetectionDestinationKey& key, CVyrImageRasterAndInformation* source);

  // Copies every kind stored under the key into the image.
  void GetDetectionResult(CVyrImageRasterAndInformation& image, const DetectionDestinationKey& key);
  // The image's own kind first, then kind 0, so results saved for every
  // image of the window win.
  void GetDetectionResultForImage(CVyrImageRasterAndInformation& image);

  size_t GetCount() const { return m_entries.size(); }

  // Test seam: makes the next allocations of entry images fail.
  static void SetFailAllocationsForTesting(bool fail);

 private:
  Entry* FindOrAdd(const DetectionDestinationKey& key, const Kind& kind);
  bool SetKind(const DetectionDestinationKey& key, CVyrImageRasterAndInformation* source, const Kind& kind);
  static void CopyKind(CVyrImageRasterAndInformation& to, CVyrImageRasterAndInformation& from, const Kind& kind);

  std::vector<Entry> m_entries;
};
