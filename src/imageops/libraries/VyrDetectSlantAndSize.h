// CVyrDetectSlantAndSize: where a sheet lies in a scanned image (its four
// corners, its size rectangle and its slant vector) by the image-processing
// library's DetectSlantAndSizeEx, one side at a time, band by band or on a
// whole image. CVyrDetectSlantAndSizeWithDuplex detects front and back in
// one call per band and alone serves carrier sheets.
//
// The object owns the main record and records A, B and C, which the library
// reads through the main record's pointers at every call, so the setters
// may come in any order before the call that uses them. Life: construct,
// Init, setters, SetImageInfo (which makes the library's handle), band
// calls, getters, destroy (which releases the handle). A getter after band
// calls makes one result call on an empty image first.
//
// Results leave in the caller's unit: value x mud / resolution in 64 bits
// (a resolution or mud of 0 leaves pixels), so 500 dpi with a mud of 1200
// gives 2.4 units a pixel, not 2.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "foundation/system/RegistryKey.h"
#include "imageops/libraries/VyrIpBase.h"

class CVyrDetectSlantAndSize : public CVyrIpBase {
 public:
  CVyrDetectSlantAndSize();
  ~CVyrDetectSlantAndSize() override;

  bool Init() override { return CVyrIpBase::Init(); }
  bool raw_GetProcAddress() override;

  virtual bool GetAutoSizeResult(int32_t& ulx, int32_t& uly, int32_t& width, int32_t& length, uint32_t mud);
  virtual bool GetFourPointResult(VYRPOINT& leftTop, VYRPOINT& rightTop, VYRPOINT& leftBottom, VYRPOINT& rightBottom,
                                  VYRPOINT& slantVector, VYRPOINT& point, VYRPOINT& size, uint32_t mud);
  virtual bool GetAutoSizeBackSideResult(int32_t& ulx, int32_t& uly, int32_t& width, int32_t& length, uint32_t mud);
  virtual bool GetFourPointAndSlantBackSideResult(VYRPOINT& leftTop, VYRPOINT& rightTop, VYRPOINT& leftBottom,
                                                  VYRPOINT& rightBottom, VYRPOINT& slantVector, VYRPOINT& point,
                                                  VYRPOINT& size, uint32_t mud);
  virtual void SetDetectThreshold(int32_t a, int32_t b);
  virtual void SetWormSize(uint32_t size) { m_RecordC.dwWormSize = size; }
  virtual void SetRevise(int32_t top, int32_t left, int32_t right, int32_t bottom);
  virtual void DetachExtendedRecord(bool detach) { m_Record.lpDetect = detach ? nullptr : &m_RecordC; }
  virtual bool SetRange(uint32_t start, uint32_t end);
  virtual void SetUpsideDown(uint8_t upsideDown) { m_RecordC.byUpsideDown = upsideDown; }
  virtual uint32_t GetOptionFlags() const { return m_RecordC.dwOptionFlags; }
  virtual void SetOptionFlags(uint32_t flags) { m_RecordC.dwOptionFlags = flags; }
  virtual void SetSensorOption(uint8_t option) { m_RecordA.bySensorOption = option; }
  virtual void SetCarrierSheetShadowThreshold(int32_t a, int32_t b);
  virtual void SetCarrierSheetEdgeThreshold(int32_t a, int32_t b);
  virtual bool SetCarrierSheetMode(bool on);

  bool SetImageInfo(CVyrImageRasterAndInformation& info, VYRPOINT left, VYRPOINT right, bool front);
  bool FirstPiece(CVyrImageRasterAndInformation& image) { return raw_Piece(image, kVyrPixSlantFirstBand); }
  bool MidPiece(CVyrImageRasterAndInformation& image) { return raw_Piece(image, kVyrPixSlantMiddleBand); }
  bool LastPiece(CVyrImageRasterAndInformation& image) { return raw_Piece(image, kVyrPixSlantLastBand); }
  bool Page(CVyrImageRasterAndInformation& image) { return raw_Piece(image, kVyrPixSlantPage); }
  bool raw_Piece(CVyrImageRasterAndInformation& image, uint32_t mode);
  void SetPaperSize(uint32_t width, uint32_t length);
  // {left, right, top, bottom}.
  void SetMargins(const uint32_t margins[4]);
  void SetCutOffset(uint32_t lines) { m_RecordA.dwCutOffsetLines = lines; }
  void AllocateCarrierSheetSettings(uint32_t count);
  bool SetCarrierSheetA4SizeMode(uint8_t colourA, uint8_t colourB, const uint32_t* extra);
  bool SetCarrierSheetLegalSizeMode(uint8_t colourA, uint8_t colourB, const uint32_t* extra);

  const VYRPIXSLANTSIZE& MainRecord() const { return m_Record; }
  const VYRPIXSLANTSENSOR& RecordA() const { return m_RecordA; }
  const VYRPIXSLANTPAPER& RecordB() const { return m_RecordB; }
  const VYRPIXSLANTDETECT& RecordC() const { return m_RecordC; }

 protected:
  // A copy of the image for a call; the whole-image range applied for Page.
  bool Prepare(CVyrImageRasterAndInformation& image, uint32_t mode, VYRPIXIMAGEINFO& copy);
  void Dump(CVyrImageRasterAndInformation& image, const char* suffix);
  bool ResultsReady() const;
  void ForgetFailedResults(uint32_t modeBefore);
  // One result call on an empty image; `which` names the getter's log.
  bool FetchResults(const char* owner, int which);
  void LogResults() const;
  // The range start added to the y results after a whole image on a range.
  void AdjustForRange(bool back);
  bool FillCarrierSheet(uint32_t index, uint8_t colourA, uint8_t colourB, const uint32_t* extra, uint32_t last);

  VYRPIXSLANTSIZE m_Record;
  VYRPIXSLANTSENSOR m_RecordA;
  VYRPIXSLANTPAPER m_RecordB;
  VYRPIXSLANTDETECT m_RecordC;
  std::unique_ptr<VYRPIXCARRIERSHEET[]> m_CarrierSheets;
  uint32_t m_CarrierSheetCount = 0;
  uint32_t m_xres = 0;
  uint32_t m_yres = 0;
  PFN_DetectSlantAndSizeEx m_lpfnDetectSlantAndSize = nullptr;
  uint32_t m_RangeStart = 0;
  uint32_t m_RangeEnd = 0;
  uint32_t m_RangeApplied = 0;
  CRegistryKey m_hKey;
};

class CVyrDetectSlantAndSizeWithDuplex : public CVyrDetectSlantAndSize {
 public:
  CVyrDetectSlantAndSizeWithDuplex();
  ~CVyrDetectSlantAndSizeWithDuplex() override = default;

  bool GetAutoSizeResult(int32_t& ulx, int32_t& uly, int32_t& width, int32_t& length, uint32_t mud) override;
  bool GetFourPointResult(VYRPOINT& leftTop, VYRPOINT& rightTop, VYRPOINT& leftBottom, VYRPOINT& rightBottom,
                          VYRPOINT& slantVector, VYRPOINT& point, VYRPOINT& size, uint32_t mud) override;
  bool GetAutoSizeBackSideResult(int32_t& ulx, int32_t& uly, int32_t& width, int32_t& length, uint32_t mud) override;
  bool GetFourPointAndSlantBackSideResult(VYRPOINT& leftTop, VYRPOINT& rightTop, VYRPOINT& leftBottom,
                                          VYRPOINT& rightBottom, VYRPOINT& slantVector, VYRPOINT& point,
                                          VYRPOINT& size, uint32_t mud) override;
  void SetDetectThreshold(int32_t a, int32_t b) override;
  bool SetCarrierSheetMode(bool on) override;
  virtual void SetShadowThreshold(int32_t a, int32_t b);
  virtual void SetReviseBackSide(int32_t top, int32_t left, int32_t right, int32_t bottom);
  virtual void SetUpsideDownBackSide(uint8_t upsideDown) { m_RecordC.byUpsideDownBack = upsideDown; }

  bool FirstPiece(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back) {
    return raw_Piece(front, back, kVyrPixSlantFirstBand);
  }
  bool MidPiece(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back) {
    return raw_Piece(front, back, kVyrPixSlantMiddleBand);
  }
  bool LastPiece(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back) {
    return raw_Piece(front, back, kVyrPixSlantLastBand);
  }
  bool Page(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back) {
    return raw_Piece(front, back, kVyrPixSlantPage);
  }
  bool raw_Piece(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back, uint32_t mode);

 private:
  bool FourPoints(const VYRPIXFOURPOINTS& corners, const VYRPIXPOINT& slant, VYRPOINT& leftTop, VYRPOINT& rightTop,
                  VYRPOINT& leftBottom, VYRPOINT& rightBottom, VYRPOINT& slantVector, uint32_t mud,
                  const char* name);
};
