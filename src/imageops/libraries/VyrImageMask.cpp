// Image mask: the library samples the sheet's left and right edge every
// eighth line; the points are stored as the page's own copy (scaled to the
// settings' unit) and the library's arrays handed back at once. Masking
// scales the stored copy to the page's resolution and lets the library
// whiten outside it. Cost: the library's, one pass over the page each.
#include "imageops/libraries/VyrImageMask.h"

#include <cstring>

#include "foundation/log/LogFile.h"

namespace {

constexpr int32_t kFlavourForLibrary = 1;
constexpr int32_t kSystemFlavour = 0;

// The stored form and the library's share their 64-byte layout; the copy
// claims nothing held by the library.
tagOUTLINEINFORMATION StoredFormOf(const VYRPIXOUTLINE& outline) {
  tagOUTLINEINFORMATION stored;
  static_assert(sizeof(stored) == sizeof(outline));
  std::memcpy(static_cast<void*>(&stored), &outline, sizeof(stored));
  auto* bytes = reinterpret_cast<uint8_t*>(&stored);
  std::memset(bytes + offsetof(VYRPIXOUTLINE, dwHeld), 0, sizeof(outline.dwHeld));
  return stored;
}

VYRPIXOUTLINE LibraryFormOf(const tagOUTLINEINFORMATION& stored) {
  VYRPIXOUTLINE outline;
  std::memcpy(static_cast<void*>(&outline), &stored, sizeof(outline));
  outline.cbSize = sizeof(outline);
  outline.dwHeld = 0;
  return outline;
}

template <class Point>
void ScalePoints(Point* points, int32_t count, uint32_t toX, uint32_t toY, uint32_t fromX, uint32_t fromY) {
  if (points == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    points[i].x = static_cast<int32_t>(int64_t{points[i].x} * toX / fromX);
    points[i].y = static_cast<int32_t>(int64_t{points[i].y} * toY / fromY);
  }
}

}  // namespace

CVyrImageMask::~CVyrImageMask() { ReleaseOutline(); }

bool CVyrImageMask::raw_GetProcAddress() {
  m_lpfnDetectOutline = Bind<PFN_DetectOutline>("DetectOutline");
  m_lpfnImageMask = Bind<PFN_ImageMask>("ImageMask");
  m_lpfnReleaseOutline = Bind<PFN_ReleaseOutline>("ReleaseOutline");
  const bool bound = m_lpfnDetectOutline != nullptr && m_lpfnImageMask != nullptr && m_lpfnReleaseOutline != nullptr;
  if (!bound) LogError("GetProcAddress Error in CVyrImageMask::raw_GetProcAddress()");
  return bound;
}

void CVyrImageMask::ReleaseOutline() {
  if (m_Outline.dwHeld != 0 && CanCall(m_lpfnReleaseOutline)) m_lpfnReleaseOutline(&m_Outline);
}

void CVyrImageMask::ReleaseAndReset() {
  ReleaseOutline();
  m_Outline = VYRPIXOUTLINE{};
}

bool CVyrImageMask::IsFilterEnable(CVyrImageRasterAndInformation& image) {
  if (image.GetPtr() != nullptr) return true;
  LogError("GetProcAddress Error in CVyrImageMask::IsFilterEnable() GetPtr is NULL");
  return false;
}

bool CVyrImageMask::IsOneBit(CVyrImageRaster& image) {
  return image.GetBpp() == 1 && image.GetCompType() == COMPTYPE_NONE;
}

bool CVyrImageMask::ChangeOutlineResolution(uint32_t toX, uint32_t toY, uint32_t fromX, uint32_t fromY,
                                            tagOUTLINEINFORMATION* outline) {
  if (fromX == 0 || fromY == 0 || outline == nullptr) {
    LogError("CVyrImageMask::ChangeOutlineResolution, invalid param");
    return false;
  }
  ScalePoints(outline->lpPoints1, outline->nPointCount1, toX, toY, fromX, fromY);
  ScalePoints(outline->lpPoints2, outline->nPointCount2, toX, toY, fromX, fromY);
  return true;
}

bool CVyrImageMask::Detect(CVyrImageRasterAndInformation& image) {
  if (!IsFilterEnable(image)) return false;
  if (!CanCall(m_lpfnDetectOutline)) {
    LogError("GetProcAddress Error in CVyrImageMask::Detect() ProcAddress == NULL");
    LogError("CVyrImageMask::Detect, error catched");
    return false;
  }
  const bool oneBit = IsOneBit(image);
  if (oneBit) image.SetFlavorAndImage(kFlavourForLibrary);
  VYRPIXIMAGEINFO copy;
  uint32_t answer = VYRPIX_E_PARAMETER;
  if (PrepareImage(image, copy, "CVyrImageMask::Detect")) answer = m_lpfnDetectOutline(&copy, &m_Outline);
  if (oneBit) image.SetFlavorAndImage(kSystemFlavour);
  // An outline the library did not find is none: storing its leftovers
  // would have the mask cut the page along nothing.
  image.m_AssistantInformation.FreeOutline();
  if (answer != VYRPIX_OK) {
    LogError("GetProcAddress Error in CVyrImageMask::Detect() result = %d", static_cast<int>(answer));
    return true;
  }
  if (!image.m_AssistantInformation.SetOutlineInfo(StoredFormOf(m_Outline))) {
    LogError("CVyrImageMask::Detect, SetOutlineInfo failed");
    return false;
  }
  if (!ChangeOutlineResolution(m_OutlineResolution, m_OutlineResolution, image.GetXResolution(),
                               image.GetYResolution(), &image.m_AssistantInformation.OutlineInfo)) {
    LogError("CVyrImageMask::Detect, ChangeOutlineResolution failed");
    image.m_AssistantInformation.FreeOutline();
    return false;
  }
  // The page holds its own copy now: the library's arrays go back at once.
  ReleaseOutline();
  return true;
}

bool CVyrImageMask::Mask(CVyrImageRasterAndInformation& image) {
  if (!IsFilterEnable(image)) return false;
  if (!CanCall(m_lpfnImageMask)) {
    LogError("GetProcAddress Error in CVyrImageMask::Mask() ProcAddress == NULL");
    LogError("CVyrImageMask::Mask, error catched");
    return false;
  }
  tagOUTLINEINFORMATION& stored = image.m_AssistantInformation.OutlineInfo;
  if (stored.lpPoints1 == nullptr && stored.lpPoints2 == nullptr) {
    CLogFile::Printf("CVyrImageMask::Mask, the page holds no outline");
    return true;
  }
  if (!ChangeOutlineResolution(image.GetXResolution(), image.GetYResolution(), m_OutlineResolution,
                               m_OutlineResolution, &stored)) {
    LogError("CVyrImageMask::Mask, ChangeOutlineResolution failed");
    return false;
  }
  const bool oneBit = IsOneBit(image);
  if (oneBit) image.SetFlavorAndImage(kFlavourForLibrary);
  const VYRPIXOUTLINE outline = LibraryFormOf(stored);
  VYRPIXIMAGEINFO copy;
  uint32_t answer = VYRPIX_E_PARAMETER;
  if (PrepareImage(image, copy, "CVyrImageMask::Mask")) answer = m_lpfnImageMask(&copy, &outline);
  if (answer != VYRPIX_OK) LogError("GetProcAddress Error in CVyrImageMask::Mask() result = %d", static_cast<int>(answer));
  if (oneBit) image.SetFlavorAndImage(kSystemFlavour);
  return true;
}
