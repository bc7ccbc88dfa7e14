/*
 * Turns a colour page into 8-bit gray with one colour dropped or emphasised. SetInfo creates a
 * library handle and loads the target into it, and FullColorDrop then filters through the same
 * record, so SetInfo must succeed first. The gray page is built apart and replaces the caller's
 * image only after the library reports success. GrayShapeOf also serves CVyrFullColorDrop2.
 */
#include "imageops/libraries/VyrFullColorDrop.h"

#include "foundation/log/LogFile.h"

VYRIMAGEINFO GrayShapeOf(const CVyrImageRaster& image) {
  VYRIMAGEINFO shape{};
  shape.cbSize = kVyrImageInfoSize;
  shape.lWidth = static_cast<int32_t>(image.GetWidth());
  shape.lHeight = static_cast<int32_t>(image.GetHeight());
  // One byte a pixel and no padding, so the line step equals the width.
  shape.lSync = shape.lWidth;
  shape.lBps = 8;
  shape.lSpp = 1;
  shape.lRGBOrder = PIXEL_ORDER;
  shape.lXResolution = static_cast<int32_t>(image.GetXResolution());
  shape.lYResolution = static_cast<int32_t>(image.GetYResolution());
  shape.lRealImageHeight = static_cast<int32_t>(image.GetRealImageHeight());
  return shape;
}

CVyrFullColorDrop::~CVyrFullColorDrop() { ReleaseHandle(); }

bool CVyrFullColorDrop::raw_GetProcAddress() {
  m_lpfnFullColorDropFilterImage = Bind<PFN_FullColorDropFilterImage>("FullColorDropFilterImage");
  m_lpfnSetFullColorDropInfo = Bind<PFN_FullColorDropRecord>("SetFullColorDropInfo");
  m_lpfnCreateFullColorDropHandle = Bind<PFN_CreateFullColorDropHandle>("CreateFullColorDropHandle");
  m_lpfnReleaseFullColorDropHandle = Bind<PFN_FullColorDropRecord>("ReleaseFullColorDropHandle");
  return m_lpfnFullColorDropFilterImage != nullptr && m_lpfnSetFullColorDropInfo != nullptr &&
         m_lpfnCreateFullColorDropHandle != nullptr && m_lpfnReleaseFullColorDropHandle != nullptr;
}

void CVyrFullColorDrop::ReleaseHandle() {
  if (m_Record.ullHandle != 0 && CanCall(m_lpfnReleaseFullColorDropHandle)) {
    m_lpfnReleaseFullColorDropHandle(&m_Record);
  }
  // Cleared even when no release call was made, so a later call or the destructor does not release
  // the same handle again.
  m_Record.ullHandle = 0;
}

bool CVyrFullColorDrop::SetInfo(const uint32_t* colours, uint32_t hueRange, bool dropOut, uint8_t saturation,
                                uint8_t value) {
  if (!CanCall(m_lpfnCreateFullColorDropHandle) || !CanCall(m_lpfnSetFullColorDropInfo)) return false;
  // A second target replaces the first: its handle goes now, not with the
  // wrapper.
  ReleaseHandle();
  // Wipes the fields of an earlier target. It must follow ReleaseHandle, as the old handle would
  // otherwise be lost with the record.
  m_Record = VYRPIXFULLCOLORDROP{};
  m_Record.ullHandle = m_lpfnCreateFullColorDropHandle();
  if (m_Record.ullHandle == 0) return false;
  m_Record.lpColors = colours;
  m_Record.bDropOut = dropOut ? 1 : 0;
  m_Record.dwColorCount = 1;
  m_Record.dwHueRange = hueRange;
  m_Record.dwReserved44 = 1;
  m_Record.bySaturation = saturation;
  m_Record.byValue = value;
  const bool set = m_lpfnSetFullColorDropInfo(&m_Record) == 0;
  // The library kept its own copy of the colour.
  m_Record.lpColors = nullptr;
  // After a refusal the record still holds the new handle; the next SetInfo or the destructor
  // frees it.
  return set;
}

bool CVyrFullColorDrop::FullColorDrop(CVyrImageRaster& image) {
  VYRPIXIMAGEINFO from;
  if (!CanCall(m_lpfnFullColorDropFilterImage) || !PrepareImage(image, from, "CVyrFullColorDrop")) return false;
  // Three samples shrink to one, so the output gets its own image instead of overwriting the
  // source.
  CVyrImageRaster result;
  VYRPIXIMAGEINFO to;
  if (!MakeResult(GrayShapeOf(image), static_cast<int32_t>(image.GetHeight()), result) ||
      !PrepareImage(result, to, "CVyrFullColorDrop")) {
    return false;
  }
  if (m_lpfnFullColorDropFilterImage(&to, &from, &m_Record) != 0) return false;
  image.Attach(result);
  return true;
}
