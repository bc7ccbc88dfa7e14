// CCountEdge: the change points of a page (transitions between black and
// white neighbours along X and along Y) counted by the image-processing
// library's CountEdge inside 5-mm margins, stored in the page's blank-page
// result for the blank-page decision. The object keeps its parameter
// block between pages; each call works on a copy, so one page's
// rectangle and counts never reach the next.
#pragma once

#include <cstdint>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "imageops/libraries/VyrIpBase.h"

class CCountEdge : public CVyrIpBase {
 public:
  static constexpr int32_t kInvalidImage = -1;

  CCountEdge() = default;
  ~CCountEdge() override = default;

  // Loads and binds; on success the block gets its defaults (method 10,
  // both slices 128, size 40), on failure it stays zero.
  bool Init() override;
  bool raw_GetProcAddress() override;

  // 0 on success, kInvalidImage for an unusable image, else the library's
  // code (nonzero, too, when Init failed: nothing is called then).
  int32_t IpFunc(CVyrImageRasterAndInformation& image);
  const COUNT_EDGE_INFO& GetInfo() const { return m_Info; }

  virtual void SetDetectRect(COUNT_EDGE_INFO& info, CVyrImageRasterAndInformation& image);
  virtual bool IsImageValid(CVyrImageRasterAndInformation& image);
  virtual bool IsRectValid(const COUNT_EDGE_INFO& info);
  virtual int32_t IpFunc_Core(COUNT_EDGE_INFO& info, CVyrImageRasterAndInformation& image);

 protected:
  static void Dump(const COUNT_EDGE_INFO& info);

  PFN_CountEdge m_lpfnCountEdge = nullptr;
  COUNT_EDGE_INFO m_Info = ZeroInfo();

 private:
  static COUNT_EDGE_INFO ZeroInfo();
};
