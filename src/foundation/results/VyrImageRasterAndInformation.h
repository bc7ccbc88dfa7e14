// CVyrImageRasterAndInformation: the image that travels through the
// pipeline. An image raster that also carries what was learned about the
// page: the detection results (shared by all copies of the image), one state
// per processing step, and the side data of tagASSISTANTINFORMATION.
//
// File mode: an enlarged image may keep its bytes in a temporary file
// (FileInfo.lFileType 1) and an empty buffer. Its size, pointer and format
// getters then answer from the file's description, and its pointer is the
// address of the file's path, so code that needs the bytes in memory must
// test GetFileType() first.
#pragma once

#include <cstdint>

#include "foundation/results/VyrAssistantInformation.h"
#include "foundation/results/VyrDetectedInformation.h"
#include "foundation/image/VyrImageRaster.h"

// Processing-step states of an image.
enum : uint32_t {
  VYR_PROCESS_NOTYET = 0,
  VYR_PROCESS_DONE = 1,
  VYR_PROCESS_NOTSELECTED = 2,
};

class CVyrImageRasterAndInformation : public CVyrImageRaster, public CVyrDetectedInformation {
 public:
  // Step ids of the filters' processing list that the image itself uses.
  static constexpr int kProcessCount = 56;
  static constexpr int kProcessGrc = 20;
  static constexpr int kProcessBlankPageDetection = 29;
  static constexpr int kProcessAddonFilter = 45;

  CVyrImageRasterAndInformation();
  CVyrImageRasterAndInformation(const CVyrImageRasterAndInformation&) = delete;
  ~CVyrImageRasterAndInformation() override;

  // Both bases offer an image-information getter: on an image it names the
  // image's own record; the results' copy is CVyrDetectedInformation's.
  using CVyrImageRaster::GetImageInfo;

  // ---- file mode (slots 12, 18, 19 to 33) ----
  bool IsFileMode() const { return m_AssistantInformation.FileInfo.HasFile(); }
  uint32_t GetSize() const override;
  uint8_t* GetPtr() override;
  uint32_t GetExtra1() const override;
  uint32_t GetExtra2() const override;
  uint32_t GetWidth() const override;
  uint32_t GetHeight() const override;
  uint32_t GetSync() const override;
  uint32_t GetBps() const override;
  uint32_t GetSpp() const override;
  uint32_t GetRGBOrder() const override;
  uint32_t GetXResolution() const override;
  uint32_t GetYResolution() const override;
  uint32_t GetFileType() const override;
  uint32_t GetCompType() const override;
  uint32_t GetCompArgument() const override;
  uint32_t GetPixelFlavor() const override;
  uint32_t GetRealImageHeight() const override;

  // ---- step states; an id outside the list reads NOTSELECTED ----
  uint32_t GetProcessFlag(int id) const;
  void SetProcessFlag(int id, uint32_t state);

  uint32_t GetProcessedGamma() const { return m_AssistantInformation.nProcessedGamma; }
  uint32_t GetBinarizeMode() const { return m_AssistantInformation.nBinarizeMode; }

  // ---- where the image lies on the sheet ----
  int32_t GetImageLocationULX() const { return m_AssistantInformation.ImageLocation.ulx; }
  int32_t GetImageLocationULY() const { return m_AssistantInformation.ImageLocation.uly; }
  int32_t GetImageLocationLRX() const { return m_AssistantInformation.ImageLocation.lrx; }
  int32_t GetImageLocationLRY() const { return m_AssistantInformation.ImageLocation.lry; }
  int32_t GetImageLocationDegree() const { return m_AssistantInformation.ImageLocation.degree; }
  void SetImageLocationUpperLeft(int32_t x, int32_t y);
  void SetImageLocationLowerRight(int32_t x, int32_t y);
  void SetImageLocationDegree(int32_t degree);
  // The pixels cut away at each edge of the image as it now lies (negative
  // values add); false, nothing changed, for a rotation other than 0, 90,
  // 180 or 270.
  bool ChangeImageLocation_CutOut(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void RotateImageLocation(int32_t degrees);

  CContourHandle* GetContourHandle() const { return m_AssistantInformation.pContourHandle; }
  void SetContourHandle(CContourHandle* holder) { m_AssistantInformation.SetContourHandle(holder); }

  // ---- copies and moves ----
  // Shares the source's results, copies states and side data (an own copy
  // of the file), then copies the pixels.
  bool Copy(CVyrImageRasterAndInformation& source);
  // As Copy, but the results are copied into this image's own block.
  bool Duplicate(CVyrImageRasterAndInformation& source);
  // Shares the results, copies the states and the pixels; side data stays.
  CVyrImageRasterAndInformation& operator=(CVyrImageRasterAndInformation& source);
  // Takes everything; the source is left without results, bytes or file.
  void Attach(CVyrImageRasterAndInformation& source);
  // Appends a band: its results are copied in, its side data moved, its
  // bytes appended. The pointer form then deletes the source.
  bool PutContent(CVyrImageRasterAndInformation*& source);
  bool PutContent(CVyrImageRasterAndInformation& source);
  // Shares the results and moves states and side data; no pixels move.
  void TakeInformation(CVyrImageRasterAndInformation& source);

  // Copies the source's results into this image's block, keeping the
  // results the source lacks (the MICR result is never copied).
  void CopyDetectedInformation(const CVyrDetectedInformation& source);
  // Joins the results of the right half of a folio page into this one.
  void MergeDetectedInformation(CVyrImageRasterAndInformation& other, int32_t unit);

  // The side data of another image: moved (single-owner parts leave the
  // source) or copied (an own file copy, one more contour reference).
  // False when a part could not be moved or copied.
  bool MoveAssistantInformation(tagASSISTANTINFORMATION& source);
  bool CopyAssistantInformation(const tagASSISTANTINFORMATION& source);

  // Writes the lamp-off image of the results to a file (image files).
  bool SaveLampOffImage(const char* fileName);

  uint32_t m_nProcessFlag[kProcessCount];
  tagASSISTANTINFORMATION m_AssistantInformation;

 private:
  void CopyProcessFlags(const CVyrImageRasterAndInformation& source);
  // The raster part of Copy; a source in file mode has its bytes in the
  // file (already copied with the side data), not in its buffer.
  bool CopyRaster(CVyrImageRasterAndInformation& source);
  const VYRIMAGEINFO& FormatRecord() const;
};
