// The messages that carry images: a page or band image, the shading images
// and the background images of a scan.
#pragma once

#include <cstdint>

#include "foundation/messages/VyrAutoPtr.h"
#include "foundation/results/VyrImageRasterAndInformation.h"
#include "foundation/messages/VyrMsg.h"

// Pre-image information (2), image start (3) or image data (4). Constructed
// without an image; the image is attached afterwards and owned.
class CVyrImgMsg : public CVyrMsg, public CVyrAutoPtr<CVyrImageRasterAndInformation> {
 public:
  explicit CVyrImgMsg(uint32_t type) : CVyrMsg(type) {}

  // Copies the source's image into this message's own (created when
  // missing); the detection results are shared. 0, or -4996 when the image
  // cannot be created, the source has none, or the copy fails.
  int32_t CopyImage(const CVyrImgMsg& source);
};

// Shading images per side (0 front, 1 back) in two arrays, and one record
// per side that travels with them unchanged.
class CVyrShadingDataMsg : public CVyrMsg {
 public:
#pragma pack(push, 1)
  struct Record {
    uint64_t qwValue;
    uint16_t wValue;
  };
#pragma pack(pop)
  static_assert(sizeof(Record) == 10, "the per-side record is 10 bytes");
  static constexpr int kSides = 2;

  CVyrShadingDataMsg() : CVyrMsg(VYR_MSG_SHADING_DATA) {}

  // Own copies (Duplicate) of the image; false for a side outside 0..1.
  bool SetFirstImage(int side, CVyrImageRasterAndInformation& image);
  bool SetSecondImage(int side, CVyrImageRasterAndInformation& image);
  // The slot, or null for a side outside 0..1.
  CVyrImageRasterAndInformation* GetFirstImage(int side);
  CVyrImageRasterAndInformation* GetSecondImage(int side);
  const Record* GetRecord(int side) const;
  bool SetRecord(int side, const Record& record);

 private:
  static bool IsSide(int side) { return side >= 0 && side < kSides; }

  CVyrImageRasterAndInformation m_FirstImage[kSides];
  CVyrImageRasterAndInformation m_SecondImage[kSides];
  Record m_Record[kSides] = {};
};

// Background image per side (0 front, 1 back).
class CVyrBackgroundImageDataMsg : public CVyrMsg {
 public:
  static constexpr int kSides = 2;

  CVyrBackgroundImageDataMsg() : CVyrMsg(VYR_MSG_BACKGROUND_IMAGE_DATA) {}

  bool SetImage(int side, CVyrImageRasterAndInformation& image);
  CVyrImageRasterAndInformation* GetImage(int side);

 private:
  static bool IsSide(int side) { return side >= 0 && side < kSides; }

  CVyrImageRasterAndInformation m_Image[kSides];
};
