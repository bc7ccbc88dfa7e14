// The cheque MICR reader's run: handle, image, page, image released, the
// result taken into the image, result and handle released. Every failure
// ends the run with the handle released.
#include "imageops/libraries/FilterTkMicr.h"

#include <algorithm>
#include <cstring>

#include "foundation/log/LogFile.h"

namespace {

// The slot's own type picks the cast, so the member must be declared with the signature the
// library really exports; nothing checks it here. A missing entry is stored as null.
template <class F>
bool BindInto(CVyrLibrary& library, F& slot, const char* name) {
  slot = reinterpret_cast<F>(library.GetProcAddress(name));
  return slot != nullptr;
}

}  // namespace

// The block comes zeroed from make_unique and lives as long as the filter. `mud` is the divisor of
// GetCheckImageArea(): the number of size units that cover as many pixels as the resolution value.
CFilterTkMicr::CFilterTkMicr(uint32_t mud) : m_pBlock(std::make_unique<VYRMICRBLOCK>()), m_nMud(mud) {}

CFilterTkMicr::~CFilterTkMicr() { FreeLibrary(); }

bool CFilterTkMicr::Init() {
  CLogFile::Printf("CFilterTkMicr::Init start");
  if (!LoadLibrary(kLibraryName)) {
    LogError("CFilterTkMicr::Init, LoadLibrary failed");
    return false;
  }
  // All six lookups run while this array is built, before the loop tests the first one. Every slot
  // is therefore written, and the loop reports the first missing entry in this order.
  struct Entry {
    bool bound;
    const char* failure;
  } const entries[] = {
      {BindInto(*this, m_lpfnCreateMicrHandle, "CreateMicrHandle"), "CFilterTkMicr::Init, (m_lpfnCreateMicrHandle == NULL)"},
      {BindInto(*this, m_lpfnSetMicrImage, "SetMicrImage"), "CFilterTkMicr::Init, (m_lpfnSetMicrImage == NULL)"},
      {BindInto(*this, m_lpfnMicrDetectionPage, "MicrDetectionPage"),
       "CFilterTkMicr::Init, (m_lpfnMicrDetectionPage == NULL)"},
      {BindInto(*this, m_lpfnReleaseMicrImage, "ReleaseMicrImage"), "CFilterTkMicr::Init, (m_lpfnReleaseMicrImage == NULL)"},
      {BindInto(*this, m_lpfnReleaseMicrResult, "ReleaseMicrResult"),
       "CFilterTkMicr::Init, (m_lpfnReleaseMicrDetectionResult == NULL)"},
      {BindInto(*this, m_lpfnReleaseMicrHandle, "ReleaseMicrHandle"),
       "CFilterTkMicr::Init, (m_lpfnReleaseMicrDetectionHandle == NULL)"},
  };
  for (const Entry& entry : entries) {
    if (!entry.bound) {
      LogError("%s", entry.failure);
      // Clearing this one pointer is enough, because Page() tests only it and then calls the other
      // five unchecked.
      m_lpfnCreateMicrHandle = nullptr;  // never run on a half-bound library
      return false;
    }
  }
  CLogFile::Printf("CFilterTkMicr::Init end");
  return true;
}

// Scales by resolution / m_nMud. With m_nMud 1200 and 300 dpi, an offset of 600 becomes 600 * 300
// / 1200 = 150 pixels. The products are 64-bit so that large sizes cannot overflow before the
// division.
bool CFilterTkMicr::GetCheckImageArea(CVyrImageRasterAndInformation& image, VYRMICRCHECKAREA& area) const {
  const AUTOSIZERESULT* size = image.GetAutoSizeResult();
  // A zero m_nMud is refused here because it divides every value below.
  if (size == nullptr || m_nMud == 0) {
    LogError("CFilterTkMicr::CreateDetectImage, image.IsNullAutoSizeResult()");
    return false;
  }
  const int64_t xres = image.GetXResolution(), yres = image.GetYResolution();
  int64_t x = int64_t{size->UpperLeftX} * xres / m_nMud;
  int64_t y = int64_t{size->UpperLeftY} * yres / m_nMud;
  int64_t width = int64_t{size->Width} * xres / m_nMud;
  int64_t height = int64_t{size->Length} * yres / m_nMud;
  // A start left of the image is cut off, not shifted: x = -20 with width 100 becomes x = 0 with
  // width 80. The width must be corrected before x is reset.
  if (x < 0) width += x, x = 0;
  if (y < 0) height += y, y = 0;
  // In an image 1000 wide, x = 950 with width 80 leaves 50. The inner max keeps the upper bound
  // from going below zero when x lies past the edge, as std::clamp needs ordered bounds. The area
  // may thus be empty and the method still returns true.
  width = std::clamp<int64_t>(width, 0, std::max<int64_t>(0, int64_t{image.GetWidth()} - x));
  height = std::clamp<int64_t>(height, 0, std::max<int64_t>(0, int64_t{image.GetHeight()} - y));
  area = VYRMICRCHECKAREA{};
  area.lX = static_cast<int32_t>(std::min<int64_t>(x, INT32_MAX));
  area.lY = static_cast<int32_t>(std::min<int64_t>(y, INT32_MAX));
  area.lWidth = static_cast<int32_t>(width);
  area.lHeight = static_cast<int32_t>(height);
  area.bPortrait = area.lWidth < area.lHeight ? 1 : 0;
  return true;
}

bool CFilterTkMicr::SetMicrInfo(CVyrImageRasterAndInformation& image, const VYRMICRSETTING* setting) {
  if (setting == nullptr) {
    LogError("CFilterTkMicr::SetMicrInfo, lpSetting == NULL");
    return false;
  }
  // A longer structure is accepted, but only the part known here is copied, and cbSize is then set
  // to that size to match.
  if (setting->cbSize < sizeof(VYRMICRSETTING)) {
    LogError("CFilterTkMicr::SetMicrInfo, lpSetting->cbSize is too small");
    return false;
  }
  VYRMICRCHECKAREA area;
  if (!GetCheckImageArea(image, area)) {
    LogError("CFilterTkMicr::SetMicrInfo, GetCheckImageArea failed");
    return false;
  }
  // The block is written only after every check has passed, so a failed call leaves the earlier
  // setting and area in place.
  std::memcpy(static_cast<void*>(&m_pBlock->setting), setting, sizeof(VYRMICRSETTING));
  m_pBlock->setting.cbSize = sizeof(VYRMICRSETTING);
  m_pBlock->area = area;
  return true;
}

bool CFilterTkMicr::Page(CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("CFilterTkMicr::Page start");
  if (image.GetSize() == 0) {
    LogError("CFilterTkMicr::Page, image.GetSize() == 0");
    return false;
  }
  // Init() must have succeeded. This return comes before the release calls at the end, since no
  // handle was made.
  if (m_lpfnCreateMicrHandle == nullptr || m_lpfnCreateMicrHandle(m_pBlock.get()) != 0) {
    LogError("CFilterTkMicr::Page, m_lpfnCreateMicrDetectionHandle is failed");
    return false;
  }
  VYRMOCRIMAGEINFO record;
  static_assert(sizeof(record) == sizeof(VYRIMAGEINFO));
  std::memcpy(static_cast<void*>(&record), image.GetImageInfo(), sizeof(record));
  bool done = false;
  // The chain releases the image once after a successful set: in the branch for a failed
  // detection, or as the next condition otherwise. If the set itself failed, there is no image to
  // release.
  if (const int32_t code = m_lpfnSetMicrImage(&record, m_pBlock.get()); code != 0) {
    LogError("CFilterTkMicr::Page, m_lpfnSetMicrImage is failed (%d)", code);
  } else if (const int32_t page = m_lpfnMicrDetectionPage(m_pBlock.get()); page != 0) {
    LogError("CFilterTkMicr::Page, m_lpfnMicrDetectionPage is failed (%d)", page);
    m_lpfnReleaseMicrImage(m_pBlock.get());
  } else if (const int32_t release = m_lpfnReleaseMicrImage(m_pBlock.get()); release != 0) {
    LogError("CFilterTkMicr::Page, m_lpfnReleaseMicrImage is failed (%d)", release);
  } else {
    DETECTMICRRESULT result;
    static_assert(sizeof(result.szText) == sizeof(VYRMICRRESULT::szText));
    result.nFont = m_pBlock->result.nFont;
    result.nValue = m_pBlock->result.nValue;
    std::memcpy(result.szText, m_pBlock->result.szText, sizeof(result.szText));
    // Ends the text inside the array even if the library filled it to the last byte.
    result.szText[sizeof(result.szText) - 1] = '\0';
    image.SetMicrResult(&result);
    done = !image.IsNullMicrResult();
    if (!done) LogError("CFilterTkMicr::Page, GetMicrDetectResult is failed");
    std::memset(result.szText, 0, sizeof(result.szText));  // bank data does not linger on the stack
  }
  // These run on every path after the handle was created, and only after the result has been read
  // out of the block.
  m_lpfnReleaseMicrResult(m_pBlock.get());
  m_lpfnReleaseMicrHandle(m_pBlock.get());
  CLogFile::Printf("CFilterTkMicr::Page end");
  return done;
}
